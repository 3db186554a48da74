// The keys of the canvas, outside text fields, as one table: the keys read
// it to act and the help (?) lists it, so that what is shown is what works.
// Each entry: the keys as the event names them (lower case with Ctrl), the
// words the help shows, what it does, and the action it calls, which may
// say it did not take the key (false) to leave it to the browser.
const arrows = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1]};
const zoomStep = 1.25;

function nudge(event, actions) {
    const [dx, dy] = arrows[event.key];
    actions.nudge(dx, dy, event.shiftKey);
}

function enter(event, actions) {
    const module = event.target.closest?.('[data-module]');
    if (!module) return false;
    actions.openSheet(module.dataset.module);
    return true;
}

export const keyTable = [
    {keys: ['Delete', 'Backspace'], shown: 'Delete, Backspace', does: 'removes the selection',
     run: (event, actions) => actions.remove()},
    {keys: ['Escape'], shown: 'Esc', does: 'ends a drag, or clears the selection',
     run: (event, actions) => actions.escape()},
    {keys: Object.keys(arrows), shown: 'arrows', does: 'move the selection by 1 (Shift: 10; with snap a grid step)',
     run: nudge},
    {keys: ['Enter'], shown: 'Enter', does: 'opens the focused module\'s sheet', run: enter},
    {keys: ['f', 'F'], shown: 'F', does: 'fits the patch to the view', run: (event, actions) => actions.fit()},
    {keys: ['z', 'Z'], shown: 'Z', does: 'zooms to the selection', run: (event, actions) => actions.zoomToSelection()},
    {keys: ['+', '='], shown: '+', does: 'zooms in', run: (event, actions) => actions.zoom(zoomStep)},
    {keys: ['-'], shown: '-', does: 'zooms out', run: (event, actions) => actions.zoom(1 / zoomStep)},
    {keys: ['l', 'L'], shown: 'L', does: 'links the first of two selected modules to the second',
     run: (event, actions) => actions.link()},
    {keys: ['?'], shown: '?', does: 'shows or hides this list', run: (event, actions) => actions.help()},
    {control: true, keys: ['a'], shown: 'Ctrl+A', does: 'selects all', run: (event, actions) => actions.selectAll()},
    {control: true, keys: ['d'], shown: 'Ctrl+D', does: 'duplicates the selected modules',
     run: (event, actions) => actions.modulesSelected() && (actions.duplicate(), true)},
];

// What the page's other parts take: the clipboard's events, the toolbar's
// keys, the focus and the pointer.
export const otherKeys = [
    {shown: 'Ctrl+C, Ctrl+X, Ctrl+V', does: 'copy, cut and paste the selected modules as patch text'},
    {shown: 'Ctrl+Z, Ctrl+Shift+Z (Ctrl+Y)', does: 'undo and redo, saying what each takes back'},
    {shown: 'Ctrl+S', does: 'saves the patch'},
    {shown: 'Tab', does: 'goes through the toolbar, the palette, the canvas and each module and link'},
    {shown: 'Esc in a sheet', does: 'closes it and gives the focus back to its module'},
    {shown: 'any other letter, digit or sign',
     does: 'quick-add, with it typed: Enter adds the class found at the pointer, or shows the module found'},
];

export const gestures = [
    {shown: 'click, Shift-click', does: 'selects a module or link; Shift adds or removes it'},
    {shown: 'Shift+drag the background', does: 'a band that selects what it touches (Ctrl+Shift adds)'},
    {shown: 'drag the background, two fingers', does: 'pans'},
    {shown: 'wheel, pinch', does: 'zooms'},
    {shown: 'drag a module', does: 'moves it, or the selection it is in'},
    {shown: 'drag from a pin to a pin', does: 'links them; from an input\'s link to nothing removes it'},
    {shown: 'drag a palette entry', does: 'adds its class where it is dropped'},
    {shown: 'right click', does: 'the menu of what is under the pointer, with the keys of its operations'},
    {shown: 'double click a module, long press, double tap', does: 'opens its sheet'},
    {shown: 'double click an instance of a patch file', does: 'shows the patch it runs: the breadcrumb above leads back'},
    {shown: 'double click the background', does: 'quick-add there'},
    {shown: 'right click the background, Add a note here', does: 'a note there, its text edited at once'},
    {shown: 'drag a note, or its corner', does: 'moves it, or resizes it'},
    {shown: 'press or drag in the minimap', does: 'takes the view there'},
    {shown: 'double click a note, or Enter on it', does: 'edits its text: Ctrl+Enter or a click elsewhere keeps it, Esc drops it; Delete on a note removes it'},
];

// The entry of the table that takes the key, or undefined.
export function entryFor(key, control) {
    const wanted = control ? key.toLowerCase() : key;
    return keyTable.find((entry) => Boolean(entry.control) === control && entry.keys.includes(wanted));
}

// The help's sections, each a title and its lines [keys, what they do].
export function helpSections() {
    const lines = (entries) => entries.map((entry) => [entry.shown, entry.does]);
    return [
        {title: 'Keys', lines: lines([...keyTable, ...otherKeys])},
        {title: 'Pointer and touch', lines: lines(gestures)},
    ];
}
