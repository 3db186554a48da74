// What the pointer and the keys do on the canvas: drag a module to move it,
// drag from an output pin to an input pin to link them, click to select a
// module or a link and Delete to remove it, drag the background to pan, the
// wheel to zoom, and a double click to open a module's sheet.
import * as canvas from './canvas.js';

const svg = document.getElementById('canvas');
const clickSlop = 3;  // screen pixels a click may wander before it is a drag

let gesture = null;

// actions: {move(name, x, y), link(from, to), remove(selection), openSheet(name)}
export function attachGestures(actions) {
    svg.addEventListener('pointerdown', (event) => {
        if (event.button !== 0) return;
        gesture = startGesture(event);
        if (gesture) svg.setPointerCapture(event.pointerId);
    });
    svg.addEventListener('pointermove', (event) => gesture?.move(event));
    svg.addEventListener('pointerup', (event) => {
        const ending = gesture;
        gesture = null;
        ending?.end(event, actions);
    });
    svg.addEventListener('pointercancel', () => {
        gesture?.cancel();
        gesture = null;
    });
    svg.addEventListener('dblclick', (event) => {
        // The canvas captured the pointer, so the event's target is the canvas.
        const module = document.elementFromPoint(event.clientX, event.clientY)?.closest('[data-module]');
        if (module) actions.openSheet(module.getAttribute('data-module'));
    });
    svg.addEventListener('wheel', (event) => {
        event.preventDefault();
        canvas.zoomAt(event.clientX, event.clientY, Math.pow(1.0015, -event.deltaY));
    }, {passive: false});
    document.addEventListener('keydown', (event) => {
        if (event.key !== 'Delete' && event.key !== 'Backspace') return;
        if (event.target.closest('input, textarea, select')) return;
        const selection = canvas.selected();
        if (!selection) return;
        event.preventDefault();
        actions.remove(selection);
    });
}

function startGesture(event) {
    const pin = event.target.closest('[data-pin]');
    if (pin && pin.classList.contains('output')) return linking(pin.getAttribute('data-pin'));
    const link = event.target.closest('[data-link]');
    if (link) {
        canvas.select('link', link.getAttribute('data-link'));
        return null;
    }
    const module = event.target.closest('[data-module]');
    if (module) return moving(module.getAttribute('data-module'), event);
    return panning(event);
}

function movedFar(start, event) {
    return Math.hypot(event.clientX - start.clientX, event.clientY - start.clientY) > clickSlop;
}

function moving(name, start) {
    let dragging = false;
    const delta = (event) => ({
        dx: Math.round((event.clientX - start.clientX) / canvas.zoom()),
        dy: Math.round((event.clientY - start.clientY) / canvas.zoom()),
    });
    return {
        move(event) {
            dragging ||= movedFar(start, event);
            if (!dragging) return;
            const {dx, dy} = delta(event);
            canvas.moveModule(name, dx, dy);
        },
        end(event, actions) {
            if (!dragging) {
                canvas.select('module', name);
                return;
            }
            const {dx, dy} = delta(event);
            const place = canvas.modulePlace(name);
            if (dx === 0 && dy === 0) {
                canvas.moveModule(name, 0, 0);
                canvas.endMove();
            } else {
                actions.move(name, place.x + dx, place.y + dy);
            }
        },
        cancel() {
            canvas.moveModule(name, 0, 0);
            canvas.endMove();
        },
    };
}

function linking(from) {
    const start = canvas.pinCentre(from, 'output');
    return {
        move(event) { canvas.showRubberBand(start, canvas.patchPoint(event.clientX, event.clientY)); },
        end(event, actions) {
            canvas.hideRubberBand();
            const target = document.elementFromPoint(event.clientX, event.clientY)?.closest('[data-pin]');
            if (target && target.classList.contains('input'))
                actions.link(from, target.getAttribute('data-pin'));
        },
        cancel() { canvas.hideRubberBand(); },
    };
}

function panning(start) {
    let last = start;
    let dragging = false;
    return {
        move(event) {
            dragging ||= movedFar(start, event);
            if (!dragging) return;
            svg.classList.add('panning');
            canvas.panBy(event.clientX - last.clientX, event.clientY - last.clientY);
            last = event;
        },
        end() {
            svg.classList.remove('panning');
            if (!dragging) canvas.select(null);
        },
        cancel() { svg.classList.remove('panning'); },
    };
}
