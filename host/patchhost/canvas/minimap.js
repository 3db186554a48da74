// The minimap: the whole patch drawn small in the stage's lower right
// corner, with the view's rectangle on it, while the patch reaches beyond the
// view. A press or a drag in it pans the view to have that point in its
// middle. The patch's drawing is kept until the patch changes, so that a pan
// draws only the rectangle anew.
import {isBeyondView, mapFrame, panToCentre, toPatch, viewRectangle} from './minimap-frame.js';

const mapWidth = 200;
const mapHeight = 150;

const map = document.createElement('canvas');
map.id = 'minimap';
map.setAttribute('data-minimap', '');
map.setAttribute('aria-label', 'The whole patch: a press or a drag here pans the view');
map.hidden = true;
document.getElementById('stage').append(map);
const context = map.getContext('2d');
const drawing = document.createElement('canvas');

let model = null;
let view = null;
let frame = null;
let patchBox = null;  // the modules' box, as of the last change of the patch
let patchDrawn = false;
let scheduled = false;
let dragging = false;

function themeColour(name) { return getComputedStyle(map).getPropertyValue(name).trim() || '#888'; }

// The patch small, in the map's pixels, on the canvas kept for it.
function drawPatch(ratio) {
    drawing.width = map.width;
    drawing.height = map.height;
    const small = drawing.getContext('2d');
    small.setTransform(ratio * frame.scale, 0, 0, ratio * frame.scale,
                       ratio * (frame.offsetX - frame.left * frame.scale), ratio * (frame.offsetY - frame.top * frame.scale));
    // Each at least a pixel, so that no module vanishes from a map of a large patch.
    const least = 1 / (ratio * frame.scale);
    const box = (item) => [item.x, item.y, Math.max(item.width, least), Math.max(item.height, least)];
    small.fillStyle = themeColour('--note');
    for (const note of model.notes.values()) small.fillRect(...box(note));
    small.fillStyle = themeColour('--frame');
    for (const module of model.modules.values()) small.fillRect(...box(module));
    patchDrawn = true;
}

function draw() {
    scheduled = false;
    const viewBox = view.visibleBox();
    map.hidden = !isBeyondView(patchBox, viewBox);
    if (map.hidden) return;
    const ratio = window.devicePixelRatio || 1;
    if (map.width !== mapWidth * ratio) {
        map.width = mapWidth * ratio;
        map.height = mapHeight * ratio;
        patchDrawn = false;
    }
    if (!patchDrawn) {
        frame = mapFrame(patchBox, mapWidth, mapHeight);
        drawPatch(ratio);
    }
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, map.width, map.height);
    context.drawImage(drawing, 0, 0);
    const rectangle = viewRectangle(frame, viewBox);
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.strokeStyle = themeColour('--selected');
    context.lineWidth = 2;
    context.strokeRect(rectangle.x, rectangle.y, rectangle.width, rectangle.height);
}

function schedule() {
    if (scheduled) return;
    scheduled = true;
    requestAnimationFrame(draw);
}

// The patch changed (read, or changed by an edit): its drawing is made anew.
export function minimapPatchChanged() {
    patchBox = model.bounds();
    patchDrawn = false;
    schedule();
}

function panTo(event) {
    if (!frame) return;
    const box = map.getBoundingClientRect();
    const point = toPatch(frame, {x: event.clientX - box.left - map.clientLeft, y: event.clientY - box.top - map.clientTop});
    const {dx, dy} = panToCentre(view.visibleBox(), point, view.zoom());
    view.panBy(dx, dy);
}

export function attachMinimap(patchModel, patchView) {
    model = patchModel;
    view = patchView;
    view.onViewChange(schedule);
    new ResizeObserver(schedule).observe(document.getElementById('stage'));
    map.addEventListener('pointerdown', (event) => {
        if (event.button !== 0) return;
        dragging = true;
        map.setPointerCapture(event.pointerId);
        panTo(event);
    });
    map.addEventListener('pointermove', (event) => {
        if (dragging) panTo(event);
    });
    for (const end of ['pointerup', 'pointercancel']) map.addEventListener(end, () => { dragging = false; });
}
