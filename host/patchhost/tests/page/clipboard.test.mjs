// Copy and paste as patch text.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {copyText, loadOperations, parsePatchText, pasteOperations, uniqueName} from '../../canvas/clipboard.js';
import {PatchModel} from '../../canvas/model.js';

function model() {
    const patch = new PatchModel();
    patch.load({
        modules: [
            {name: 'n', class: 'Integer', x: 20.0, y: 30.0, width: 80, height: 40, settings: ['value 5']},
            {name: 'p', class: 'Print', x: 200, y: 20, width: 90, height: 60, settings: []},
            {name: 't', class: 'Text', x: 0, y: 200, width: 80, height: 40, settings: ['value "a b"']},
        ],
        links: [{from: 'n.out', to: 'p.int'}, {from: 't.out', to: 'p.string'}],
        classes: [], plugins: ['xserver'],
    });
    return patch;
}

test('a copy holds the modules, their settings and the links among them only', () => {
    assert.equal(copyText(model(), ['n', 'p', 'gone']),
                 'load xserver\nmodule n Integer 20 30 80 40\n  value 5\nmodule p Print 200 20 90 60\nlink n.out p.int\n');
    assert.equal(copyText(model(), []), 'load xserver\n');
});

test('a copy reads back as the same modules and links', () => {
    const parsed = parsePatchText(copyText(model(), ['n', 'p', 't']));
    assert.deepEqual(parsed.modules.map((module) => [module.name, module.class, module.x, module.settings]),
                     [['n', 'Integer', 20, ['value 5']], ['p', 'Print', 200, []], ['t', 'Text', 0, ['value "a b"']]]);
    assert.deepEqual(parsed.links, [{from: 'n.out', to: 'p.int'}, {from: 't.out', to: 'p.string'}]);
});

test('text from a patch file: comments, loads and a module without a place', () => {
    const parsed = parsePatchText('# a patch\nload xserver\r\nmodule srv XServer\n  port 8080\n\nmodule on Integer 1 2 3 4\nlink on.out srv.readInput\n');
    assert.deepEqual(parsed.modules, [
        {name: 'srv', class: 'XServer', settings: ['port 8080']},
        {name: 'on', class: 'Integer', settings: [], x: 1, y: 2, width: 3, height: 4},
    ]);
    assert.equal(parsed.links.length, 1);
});

const names = [
    {name: 'a free name stays', given: 'n', taken: ['p'], unique: 'n'},
    {name: 'a taken name gets the first free number', given: 'n', taken: ['n', 'n1'], unique: 'n2'},
    {name: 'a number replaces the number', given: 'integer3', taken: ['integer3', 'integer1'], unique: 'integer2'},
    {name: 'a name of digits only', given: '7', taken: ['7'], unique: 'module1'},
];

for (const each of names) test(each.name, () => assert.equal(uniqueName(each.given, new Set(each.taken)), each.unique));

test('a paste is placed at the point, renamed where taken, its links following', () => {
    const parsed = parsePatchText(copyText(model(), ['n', 'p']));
    const {operations, names} = pasteOperations(parsed, new Set(['n', 'p', 't']), {x: 500, y: 400});
    assert.deepEqual(names, ['n1', 'p1']);
    assert.deepEqual(operations, [
        {op: 'add', class: 'Integer', name: 'n1', x: 500, y: 410, settings: ['value 5'], width: 80, height: 40},
        {op: 'add', class: 'Print', name: 'p1', x: 680, y: 400, settings: [], width: 90, height: 60},
        {op: 'link', from: 'n1.out', to: 'p1.int'},
    ]);
});

test('a link to a module outside the pasted text is left out', () => {
    const {operations} = pasteOperations(parsePatchText('module q Print 0 0\nlink n.out q.int\n'), new Set(), {x: 0, y: 0});
    assert.deepEqual(operations.map((operation) => operation.op), ['add']);
});

const loads = [
    {name: 'a class the patch knows loads nothing', text: 'load JTextTapObj\nmodule n Integer 0 0\n',
     classes: ['Integer'], plugins: [], operations: []},
    {name: 'an unknown class loads the text\'s plug-ins that the patch does not load',
     text: 'load xserver\nload JTextTapObj\nload JTextTapObj\nmodule f JTextTapObj 0 0\n',
     classes: ['Integer', 'XServer'], plugins: ['xserver'], operations: [{op: 'load', plugin: 'JTextTapObj'}]},
    {name: 'a load of a path is asked for as written, for the host to refuse',
     text: 'load /tmp/mine.so\nmodule m Mine 0 0\n', classes: [], plugins: [],
     operations: [{op: 'load', plugin: '/tmp/mine.so'}]},
    {name: 'an unknown class without a load loads nothing', text: 'module m Mine 0 0\n', classes: [], plugins: [],
     operations: []},
];

for (const each of loads) {
    test(each.name, () => assert.deepEqual(loadOperations(parsePatchText(each.text), each.classes, each.plugins),
                                           each.operations));
}
