// The context menu's entries for what was clicked: a module, a link, the
// background, or a selection of several modules. Each entry is {name, label,
// keys}: the operation's name (data-menu-item), its words, and the keys that
// do the same, as the help lists them ('' for none).
import {alignWays} from './arrange.js';

const entry = (name, label, keys = '') => ({name, label, keys});

const selectionEntries = [
    entry('duplicate', 'Duplicate', 'Ctrl+D'),
    entry('copy', 'Copy', 'Ctrl+C'),
    entry('cut', 'Cut', 'Ctrl+X'),
    entry('delete', 'Delete', 'Delete'),
    entry('zoom to selection', 'Zoom to the selection', 'Z'),
    entry('make subpatch', 'Make a subpatch from the selection'),
];

const alignEntries = alignWays.map((way) => entry(`align ${way}`, `Align ${way}`));

// kind: 'module', 'link', 'background' or 'selection'; modules: how many are selected.
export function menuEntries(kind, modules) {
    if (kind === 'module') return [entry('open sheet', 'Open the sheet', 'Enter'), ...selectionEntries];
    if (kind === 'link') return [entry('delete', 'Delete', 'Delete')];
    if (kind === 'background') {
        return [entry('add module', 'Add a module here', 'type its name'), entry('select all', 'Select all', 'Ctrl+A'),
                entry('fit', 'Fit the patch to the view', 'F'), entry('add note', 'Add a note here')];
    }
    return [
        ...alignEntries,
        ...(modules >= 3 ? [entry('spread horizontally', 'Spread evenly across'),
                            entry('spread vertically', 'Spread evenly down')] : []),
        ...(modules === 2 ? [entry('link', 'Link the first to the second', 'L')] : []),
        ...selectionEntries,
    ];
}

// What a press on the thing under the pointer shows: a module of a
// selection of several modules shows the selection's menu.
export function menuKind(target, selectedModules) {
    if (target.kind === 'link') return 'link';
    if (target.kind !== 'module') return 'background';
    return selectedModules.length > 1 && selectedModules.includes(target.name) ? 'selection' : 'module';
}
