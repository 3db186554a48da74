// The palette: one entry per class the host knows, filtered as the field
// above it is typed in. A click on an entry, or Enter on it (or in the
// field, for the first entry shown), adds a module of that class in the
// middle of the view; an entry dragged onto the canvas adds it where it is
// dropped.
const list = document.getElementById('palette-entries');
const filter = document.querySelector('[data-palette-filter]');
const svg = document.getElementById('canvas');
const clickSlop = 3;
let shown = '';
let addClass = null;
let view = null;

// The view whose middle, or whose point under a drop, a new module goes to.
export function attachPalette(patchView) { view = patchView; }

// add(className, x, y) places a new module with its top left corner at x, y.
export function showClasses(classes, add) {
    addClass = add;
    const key = classes.join('\n');
    if (key === shown) return;
    shown = key;
    list.replaceChildren(...classes.map(entry));
    applyFilter();
}

function applyFilter() {
    const wanted = filter.value.trim().toLowerCase();
    for (const item of list.children) item.hidden = !item.dataset.palette.toLowerCase().includes(wanted);
}

function addInMiddle(className) {
    const middle = view.middle();
    addClass(className, Math.round(middle.x), Math.round(middle.y));
}

filter.addEventListener('input', applyFilter);
filter.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    const first = [...list.children].find((item) => !item.hidden);
    if (first) addInMiddle(first.dataset.palette);
});

function entry(className) {
    const item = document.createElement('li');
    item.textContent = className;
    item.setAttribute('data-palette', className);
    item.tabIndex = 0;
    item.setAttribute('role', 'button');
    item.setAttribute('aria-label', `add a ${className}`);
    item.addEventListener('keydown', (event) => {
        if (event.key !== 'Enter' && event.key !== ' ') return;
        event.preventDefault();
        addInMiddle(className);
    });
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
            if (Math.hypot(ended.clientX - event.clientX, ended.clientY - event.clientY) <= clickSlop) {
                addInMiddle(className);
                return;
            }
            const under = document.elementFromPoint(ended.clientX, ended.clientY);
            if (!under || !svg.contains(under)) return;
            const point = view.patchPoint(ended.clientX, ended.clientY);
            addClass(className, Math.round(point.x), Math.round(point.y));
        };
        item.addEventListener('pointermove', follow);
        item.addEventListener('pointerup', drop);
        item.addEventListener('pointercancel', drop);
    });
    return item;
}
