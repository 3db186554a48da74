// The keys of the canvas, outside text fields: Delete (or Backspace)
// removes the selection, Esc ends a drag or clears the selection, Ctrl+A
// selects all, the arrows nudge the selection (Shift: further), Ctrl+D
// duplicates (copy, cut and paste are clipboard-events.js's), F fits the
// patch to the view, + and - zoom, L links the first of two selected modules
// to the second. Tab reaches each module and link drawn;
// one that takes the focus is selected, and Enter opens a module's sheet.
const svg = document.getElementById('canvas');

export const nudgeStep = 1;
export const nudgeFarStep = 10;

const arrows = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1]};
const zoomStep = 1.25;

function inField(event) { return Boolean(event.target.closest?.('input, textarea, select')); }

// actions: {remove(), escape(), selectAll(), nudge(dx, dy, far), duplicate(), link(),
//           fit(), zoom(factor), focused(item), openSheet(name), modulesSelected()}
export function attachKeys(actions) {
    document.addEventListener('keydown', (event) => {
        if (inField(event) || event.altKey) return;
        const control = event.ctrlKey || event.metaKey;
        const key = event.key;
        const handled = control ? controlKey(key.toLowerCase(), actions) : plainKey(event, actions);
        if (handled) event.preventDefault();
    });
    svg.addEventListener('focusin', (event) => {
        const node = event.target.closest('[data-module], [data-link]');
        if (!node || !node.matches(':focus-visible')) return;
        actions.focused(node.hasAttribute('data-module') ? `module ${node.dataset.module}` : `link ${node.dataset.link}`);
    });
}

// Duplicate takes the selected modules; without one, Ctrl+D stays the browser's.
function controlKey(key, actions) {
    const chosen = {a: actions.selectAll, d: actions.duplicate}[key];
    if (!chosen || (key === 'd' && !actions.modulesSelected())) return false;
    chosen();
    return true;
}

function plainKey(event, actions) {
    const key = event.key;
    if (key === 'Delete' || key === 'Backspace') return actions.remove(), true;
    if (key === 'Escape') return actions.escape(), true;
    if (arrows[key]) {
        const [dx, dy] = arrows[key];
        actions.nudge(dx, dy, event.shiftKey);
        return true;
    }
    if (key === 'f' || key === 'F') return actions.fit(), true;
    if (key === 'l' || key === 'L') return actions.link(), true;
    if (key === '+' || key === '=') return actions.zoom(zoomStep), true;
    if (key === '-') return actions.zoom(1 / zoomStep), true;
    if (key === 'Enter') {
        const module = event.target.closest?.('[data-module]');
        if (!module) return false;
        actions.openSheet(module.dataset.module);
        return true;
    }
    return false;
}
