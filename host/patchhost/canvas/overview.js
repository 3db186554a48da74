// The patch drawn small or with very many modules in view (drawing.js): the
// modules are plain frames and the links plain lines on a 2D canvas over the
// stage, and the SVG scene is set aside. At such a zoom a face would be too
// small to read, and thousands of them too slow to draw. Where the whole
// patch at this zoom takes no more than a few screens, it is drawn once
// into a picture that a pan only moves; otherwise the part in view is
// drawn at each frame.
import {moduleBox} from './geometry.js';
import {boxesTouch} from './selection.js';

const canvas = document.getElementById('overview');
const context = canvas.getContext('2d');
const mostScreensKept = 4;

// The picture of the whole patch: {key, image, box}, until the patch, the
// selection, the zoom or the theme changes.
let kept = null;

function themeColour(name) { return getComputedStyle(canvas).getPropertyValue(name).trim() || '#888'; }

// The patch or the selection changed: the picture is drawn again.
export function forgetOverview() { kept = null; }

// Draws the modules and links that touch box on a context whose transform
// maps the patch.
function drawPatch(target, model, zoom, box, selected, colours) {
    target.lineWidth = 1 / zoom;
    target.strokeStyle = colours.link;
    target.beginPath();
    for (const link of model.links.values()) {
        const from = model.pin(link.from, 'output');
        const to = model.pin(link.to, 'input');
        if (!from || !to || !boxesTouch(box, {left: Math.min(from.x, to.x), top: Math.min(from.y, to.y),
                                              right: Math.max(from.x, to.x), bottom: Math.max(from.y, to.y)}))
            continue;
        target.moveTo(from.x, from.y);
        target.lineTo(to.x, to.y);
    }
    target.stroke();
    target.fillStyle = colours.face;
    target.strokeStyle = colours.frame;
    target.beginPath();
    for (const module of model.modules.values())
        if (boxesTouch(box, moduleBox(module))) target.rect(module.x, module.y, module.width, module.height);
    target.fill();
    target.stroke();
    target.fillStyle = colours.selected;
    for (const name of selected) {
        const module = model.modules.get(name);
        if (module) target.fillRect(module.x, module.y, module.width, module.height);
    }
}

// The picture of the whole patch at this zoom, or null where it would take
// more than mostScreensKept screens.
function pictureOf(model, zoom, ratio, screen, selected, colours) {
    const box = model.bounds();
    if (!box) return null;
    const width = Math.ceil((box.right - box.left + 2) * zoom * ratio);
    const height = Math.ceil((box.bottom - box.top + 2) * zoom * ratio);
    if (width * height > mostScreensKept * screen) return null;
    const key = JSON.stringify([zoom, ratio, colours]);
    if (kept?.key === key) return kept;
    const image = new OffscreenCanvas(Math.max(width, 1), Math.max(height, 1));
    const drawing = image.getContext('2d');
    drawing.setTransform(ratio * zoom, 0, 0, ratio * zoom, (1 - box.left) * zoom * ratio, (1 - box.top) * zoom * ratio);
    drawPatch(drawing, model, zoom, box, selected, colours);
    kept = {key, image, box};
    return kept;
}

// seen: the part of the patch in view.
export function drawOverview(model, view, width, height, seen, selected) {
    const ratio = window.devicePixelRatio || 1;
    if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
        canvas.width = Math.round(width * ratio);
        canvas.height = Math.round(height * ratio);
    }
    const colours = {link: themeColour('--link'), face: themeColour('--face'), frame: themeColour('--frame'),
                     selected: themeColour('--selected')};
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, canvas.width, canvas.height);
    const picture = pictureOf(model, view.zoom, ratio, canvas.width * canvas.height, selected, colours);
    if (picture) {
        context.drawImage(picture.image, Math.round(ratio * (view.x + (picture.box.left - 1) * view.zoom)),
                          Math.round(ratio * (view.y + (picture.box.top - 1) * view.zoom)));
        return;
    }
    context.setTransform(ratio * view.zoom, 0, 0, ratio * view.zoom, ratio * view.x, ratio * view.y);
    drawPatch(context, model, view.zoom, seen, selected, colours);
}

export function showOverview(shown) { canvas.hidden = !shown; }
