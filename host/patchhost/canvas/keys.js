// The keys of the canvas, outside text fields, as key-table.js lists them
// (copy, cut and paste are clipboard-events.js's). Tab reaches each module
// and link drawn; one that takes the focus is selected.
import {entryFor} from './key-table.js';

const svg = document.getElementById('canvas');

export const nudgeStep = 1;
export const nudgeFarStep = 10;

function inField(event) { return Boolean(event.target.closest?.('input, textarea, select')); }

// actions: {remove(), escape(), selectAll(), nudge(dx, dy, far), duplicate(), link(),
//           fit(), zoom(factor), focused(item), openSheet(name), modulesSelected(), help()}
export function attachKeys(actions) {
    document.addEventListener('keydown', (event) => {
        if (inField(event) || event.altKey) return;
        const entry = entryFor(event.key, event.ctrlKey || event.metaKey);
        if (entry && entry.run(event, actions) !== false) event.preventDefault();
    });
    svg.addEventListener('focusin', (event) => {
        const node = event.target.closest('[data-module], [data-link]');
        if (!node || !node.matches(':focus-visible')) return;
        actions.focused(node.hasAttribute('data-module') ? `module ${node.dataset.module}` : `link ${node.dataset.link}`);
    });
}
