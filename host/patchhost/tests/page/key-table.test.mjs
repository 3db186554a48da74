// The keys' table: which entry takes a key, and the help made from it.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {entryFor, helpSections, keyTable} from '../../canvas/key-table.js';

const keys = [
    {key: 'Delete', control: false, shown: 'Delete, Backspace'},
    {key: 'Backspace', control: false, shown: 'Delete, Backspace'},
    {key: 'ArrowUp', control: false, shown: 'arrows'},
    {key: 'F', control: false, shown: 'F'},
    {key: '=', control: false, shown: '+'},
    {key: '?', control: false, shown: '?'},
    {key: 'A', control: true, shown: 'Ctrl+A'},
    {key: 'a', control: true, shown: 'Ctrl+A'},
    {key: 'a', control: false, shown: undefined},
    {key: 'f', control: true, shown: undefined},
    {key: 'Delete', control: true, shown: undefined},
];

for (const each of keys) {
    test(`${each.control ? 'Ctrl+' : ''}${each.key} is taken by ${each.shown ?? 'no entry'}`, () => {
        assert.equal(entryFor(each.key, each.control)?.shown, each.shown);
    });
}

test('no key is taken by two entries', () => {
    const seen = new Set();
    for (const entry of keyTable)
        for (const key of entry.keys) {
            const chord = `${entry.control ? 'Ctrl+' : ''}${key}`;
            assert.ok(!seen.has(chord), chord);
            seen.add(chord);
        }
});

test('the help lists every entry of the table with what it does', () => {
    const lines = helpSections().flatMap((section) => section.lines);
    for (const entry of keyTable) assert.ok(lines.some(([shown, does]) => shown === entry.shown && does === entry.does));
});

test('Ctrl+D without a selected module is left to the browser', () => {
    const actions = {modulesSelected: () => false, duplicate: () => assert.fail('duplicated')};
    assert.equal(entryFor('d', true).run({key: 'd'}, actions), false);
});
