// The palette: one entry per class the host knows; dragging an entry onto
// the canvas adds a module of that class where it is dropped.
import * as canvas from './canvas.js';

const list = document.getElementById('palette-entries');
const svg = document.getElementById('canvas');
let shown = '';

// add(className, x, y) places a new module with its top left corner at x, y.
export function showClasses(classes, add) {
    const key = classes.join('\n');
    if (key === shown) return;
    shown = key;
    list.replaceChildren(...classes.map((name) => entry(name, add)));
}

function entry(className, add) {
    const item = document.createElement('li');
    item.textContent = className;
    item.setAttribute('data-palette', className);
    item.addEventListener('pointerdown', (event) => {
        if (event.button !== 0) return;
        event.preventDefault();
        item.setPointerCapture(event.pointerId);
        const ghost = document.createElement('div');
        ghost.className = 'palette-ghost';
        ghost.textContent = className;
        document.body.append(ghost);
        const follow = (moved) => {
            ghost.style.left = `${moved.clientX + 4}px`;
            ghost.style.top = `${moved.clientY + 4}px`;
        };
        follow(event);
        const drop = (ended) => {
            item.removeEventListener('pointermove', follow);
            item.removeEventListener('pointerup', drop);
            item.removeEventListener('pointercancel', drop);
            ghost.remove();
            if (ended.type !== 'pointerup') return;
            const under = document.elementFromPoint(ended.clientX, ended.clientY);
            if (!under || !svg.contains(under)) return;
            const point = canvas.patchPoint(ended.clientX, ended.clientY);
            add(className, Math.round(point.x), Math.round(point.y));
        };
        item.addEventListener('pointermove', follow);
        item.addEventListener('pointerup', drop);
        item.addEventListener('pointercancel', drop);
    });
    return item;
}
