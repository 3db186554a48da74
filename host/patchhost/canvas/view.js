// The view of the patch: pan and zoom as one transform of the scene
// (screen = patch * zoom + x, y), its range (down to a zoom that shows the
// whole patch), fit to view, and the screen point under which a patch
// point lies.
import {fitView, viewBox, zoomedAt} from './geometry.js';

export const mostZoom = 8;
const leastZoomShown = 0.1;  // the least zoom even for a small patch
const fitMargin = 20;

// canvas: the element whose box is the screen; group: the element that the
// transform moves.
export class View {
    constructor(canvas, group) {
        this.canvas = canvas;
        this.group = group;
        this.state = {x: 0, y: 0, zoom: 1};
        this.leastZoom = leastZoomShown;
        this.watchers = [];
    }

    // Told after every change of the view, to draw what came into it.
    onViewChange(watcher) { this.watchers.push(watcher); }

    apply() {
        const {state} = this;
        this.group.setAttribute('transform', `translate(${state.x} ${state.y}) scale(${state.zoom})`);
        for (const watcher of this.watchers) watcher();
    }

    current() { return {...this.state}; }
    zoom() { return this.state.zoom; }

    size() {
        const box = this.canvas.getBoundingClientRect();
        return {width: box.width, height: box.height, left: box.left, top: box.top};
    }

    // The part of the patch that the screen shows.
    visibleBox() {
        const {width, height} = this.size();
        return viewBox(this.state, width, height);
    }

    patchPoint(clientX, clientY) {
        const box = this.size();
        const {state} = this;
        return {x: (clientX - box.left - state.x) / state.zoom, y: (clientY - box.top - state.y) / state.zoom};
    }

    // The patch point's place in the window.
    clientPoint(point) {
        const box = this.size();
        const {state} = this;
        return {x: box.left + state.x + point.x * state.zoom, y: box.top + state.y + point.y * state.zoom};
    }

    middle() {
        const {width, height, left, top} = this.size();
        return this.patchPoint(left + width / 2, top + height / 2);
    }

    // The patch's box decides how far out the zoom may go: to the zoom that
    // shows all of it, at least.
    setPatchBox(box) {
        if (!box) return;
        const {width, height} = this.size();
        this.leastZoom = Math.min(leastZoomShown, fitView(box, width, height, fitMargin).zoom / 2);
    }

    panBy(dx, dy) {
        this.state.x += dx;
        this.state.y += dy;
        this.apply();
    }

    zoomAt(clientX, clientY, factor) {
        const box = this.size();
        const zoomed = zoomedAt(this.state, clientX - box.left, clientY - box.top, factor, this.leastZoom, mostZoom);
        Object.assign(this.state, zoomed);
        this.apply();
    }

    zoomAtMiddle(factor) {
        const {width, height, left, top} = this.size();
        this.zoomAt(left + width / 2, top + height / 2, factor);
    }

    fit(box) {
        if (!box) return;
        const {width, height} = this.size();
        Object.assign(this.state, fitView(box, width, height, fitMargin));
        this.apply();
    }
}
