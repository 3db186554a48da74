// The patch drawn small or with very many modules in view (drawing.js): the
// modules are plain frames and the links plain lines on a 2D canvas over the
// stage, the part in view drawn at once, and the SVG scene is set aside. At
// such a zoom a face would be too small to read, and thousands of them too
// slow to draw.
import {moduleBox} from './geometry.js';
import {boxesTouch} from './selection.js';

const canvas = document.getElementById('overview');
const context = canvas.getContext('2d');

function themeColour(name) { return getComputedStyle(canvas).getPropertyValue(name).trim() || '#888'; }

// seen: the part of the patch in view.
export function drawOverview(model, view, width, height, seen, selected) {
    const ratio = window.devicePixelRatio || 1;
    if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
        canvas.width = Math.round(width * ratio);
        canvas.height = Math.round(height * ratio);
    }
    context.setTransform(ratio * view.zoom, 0, 0, ratio * view.zoom, ratio * view.x, ratio * view.y);
    context.clearRect(-view.x / view.zoom, -view.y / view.zoom, width / view.zoom, height / view.zoom);
    context.lineWidth = 1 / view.zoom;
    context.strokeStyle = themeColour('--link');
    context.beginPath();
    for (const link of model.links.values()) {
        const from = model.pin(link.from, 'output');
        const to = model.pin(link.to, 'input');
        if (!from || !to || !boxesTouch(seen, {left: Math.min(from.x, to.x), top: Math.min(from.y, to.y),
                                               right: Math.max(from.x, to.x), bottom: Math.max(from.y, to.y)}))
            continue;
        context.moveTo(from.x, from.y);
        context.lineTo(to.x, to.y);
    }
    context.stroke();
    context.fillStyle = themeColour('--face');
    context.strokeStyle = themeColour('--frame');
    context.beginPath();
    for (const module of model.modules.values())
        if (boxesTouch(seen, moduleBox(module))) context.rect(module.x, module.y, module.width, module.height);
    context.fill();
    context.stroke();
    context.fillStyle = themeColour('--selected');
    for (const name of selected) {
        const module = model.modules.get(name);
        if (module) context.fillRect(module.x, module.y, module.width, module.height);
    }
}

export function showOverview(shown) { canvas.hidden = !shown; }
