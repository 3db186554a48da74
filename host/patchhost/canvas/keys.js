// The keys of the canvas, outside text fields, as key-table.js lists them
// (copy, cut and paste are clipboard-events.js's); what else is typed goes
// to quick-add. Tab reaches each module
// and link drawn; one that takes the focus is selected.
import {entryFor} from './key-table.js';

const svg = document.getElementById('canvas');

export const nudgeStep = 1;
export const nudgeFarStep = 10;

function inField(event) { return Boolean(event.target.closest?.('input, textarea, select')); }

// A letter, digit or sign that no key takes, typed on the canvas (or with
// nothing focused), starts quick-add with it; on a button it stays the button's.
function typedOnCanvas(event, control, actions) {
    if (control || event.key.length !== 1 || event.key === ' ') return false;
    if (!svg.contains(event.target) && event.target !== document.body) return false;
    actions.quickAdd(event.key);
    return true;
}

// actions: {remove(), escape(), selectAll(), nudge(dx, dy, far), duplicate(), link(),
//           fit(), zoomToSelection(), zoom(factor), focused(item), openSheet(name), modulesSelected(), help(),
//           quickAdd(text)}
export function attachKeys(actions) {
    document.addEventListener('keydown', (event) => {
        if (inField(event) || event.altKey) return;
        const control = event.ctrlKey || event.metaKey;
        const entry = entryFor(event.key, control);
        if (entry ? entry.run(event, actions) !== false : typedOnCanvas(event, control, actions)) event.preventDefault();
    });
    svg.addEventListener('focusin', (event) => {
        const node = event.target.closest('[data-module], [data-link]');
        if (!node || !node.matches(':focus-visible')) return;
        actions.focused(node.hasAttribute('data-module') ? `module ${node.dataset.module}` : `link ${node.dataset.link}`);
    });
}
