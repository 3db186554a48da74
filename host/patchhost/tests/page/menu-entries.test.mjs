// The context menu: which menu a press shows, its entries, and that each
// key it names is one the canvas takes.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {entryFor, helpSections} from '../../canvas/key-table.js';
import {menuEntries, menuKind} from '../../canvas/menu-entries.js';

const kinds = [
    {target: {kind: 'module', name: 'a'}, selected: [], kind: 'module'},
    {target: {kind: 'module', name: 'a'}, selected: ['a'], kind: 'module'},
    {target: {kind: 'module', name: 'a'}, selected: ['a', 'b'], kind: 'selection'},
    {target: {kind: 'module', name: 'c'}, selected: ['a', 'b'], kind: 'module'},
    {target: {kind: 'link', key: 'a.out b.in'}, selected: ['a', 'b'], kind: 'link'},
    {target: {kind: 'background'}, selected: ['a', 'b'], kind: 'background'},
];

for (const each of kinds) {
    test(`a press on a ${each.target.kind} with ${each.selected.length} selected shows the ${each.kind} menu`, () => {
        assert.equal(menuKind(each.target, each.selected), each.kind);
    });
}

const names = (kind, modules) => menuEntries(kind, modules).map((entry) => entry.name);
const aligns = ['align left', 'align centre', 'align right', 'align top', 'align middle', 'align bottom'];
const edits = ['duplicate', 'copy', 'cut', 'delete', 'zoom to selection', 'make subpatch'];

const menus = [
    {kind: 'module', modules: 1, names: ['open sheet', ...edits]},
    {kind: 'link', modules: 0, names: ['delete']},
    {kind: 'background', modules: 0, names: ['add module', 'select all', 'fit', 'add note']},
    {kind: 'selection', modules: 2, names: [...aligns, 'link', ...edits]},
    {kind: 'selection', modules: 3, names: [...aligns, 'spread horizontally', 'spread vertically', ...edits]},
];

for (const each of menus) {
    test(`the ${each.kind} menu with ${each.modules} modules selected`, () => {
        assert.deepEqual(names(each.kind, each.modules), each.names);
    });
}

test('every key a menu names is one the help lists', () => {
    const listed = helpSections().flatMap((section) => section.lines.map(([keys]) => keys)).join(', ');
    const single = /^(Ctrl\+)?(.)$/;
    for (const each of menus)
        for (const {keys} of menuEntries(each.kind, each.modules)) {
            if (!keys || keys === 'type its name') continue;
            const [, control, key] = keys.match(single) ?? [];
            if (key && !['C', 'X'].includes(key)) assert.ok(entryFor(key, Boolean(control)), keys);
            else assert.ok(listed.includes(keys), keys);
        }
});
