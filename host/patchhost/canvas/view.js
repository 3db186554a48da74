// The view of the patch: pan and zoom as one transform of the scene
// (screen = patch * zoom + x, y), its range (down to a zoom that shows the
// whole patch), fit to view, and the screen point under which a patch
// point lies.
import {fitView, viewBox, zoomedAt} from './geometry.js';

const svg = document.getElementById('canvas');
const scene = document.getElementById('view');

export const mostZoom = 8;
const leastZoomShown = 0.1;  // the least zoom even for a small patch
const fitMargin = 20;

const state = {x: 0, y: 0, zoom: 1};
let leastZoom = leastZoomShown;
const watchers = [];

// Told after every change of the view, to draw what came into it.
export function onViewChange(watcher) { watchers.push(watcher); }

function apply() {
    scene.setAttribute('transform', `translate(${state.x} ${state.y}) scale(${state.zoom})`);
    for (const watcher of watchers) watcher();
}

export function current() { return {...state}; }
export const zoom = () => state.zoom;

export function size() {
    const box = svg.getBoundingClientRect();
    return {width: box.width, height: box.height, left: box.left, top: box.top};
}

// The part of the patch that the screen shows.
export function visibleBox() {
    const {width, height} = size();
    return viewBox(state, width, height);
}

export function patchPoint(clientX, clientY) {
    const box = size();
    return {x: (clientX - box.left - state.x) / state.zoom, y: (clientY - box.top - state.y) / state.zoom};
}

// The patch point's place in the window.
export function clientPoint(point) {
    const box = size();
    return {x: box.left + state.x + point.x * state.zoom, y: box.top + state.y + point.y * state.zoom};
}

export function middle() {
    const {width, height, left, top} = size();
    return patchPoint(left + width / 2, top + height / 2);
}

// The patch's box decides how far out the zoom may go: to the zoom that
// shows all of it, at least.
export function setPatchBox(box) {
    if (!box) return;
    const {width, height} = size();
    leastZoom = Math.min(leastZoomShown, fitView(box, width, height, fitMargin).zoom / 2);
}

export function panBy(dx, dy) {
    state.x += dx;
    state.y += dy;
    apply();
}

export function zoomAt(clientX, clientY, factor) {
    const box = size();
    Object.assign(state, zoomedAt(state, clientX - box.left, clientY - box.top, factor, leastZoom, mostZoom));
    apply();
}

export function zoomAtMiddle(factor) {
    const {width, height, left, top} = size();
    zoomAt(left + width / 2, top + height / 2, factor);
}

export function fit(box) {
    if (!box) return;
    const {width, height} = size();
    Object.assign(state, fitView(box, width, height, fitMargin));
    apply();
}
