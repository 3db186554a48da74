// The operations that many modules moved, removed or relinked make, as one step.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {deleteOperations, keyLink, moveOperations, oneStep, relinkOperations} from '../../canvas/edits.js';
import {PatchModel} from '../../canvas/model.js';

function model() {
    const patch = new PatchModel();
    const at = (name, x) => ({name, class: 'Integer', x, y: 3, width: 50, height: 30, inputs: [], outputs: []});
    patch.load({modules: [at('a', 0), at('b', 104), at('c', 200)],
                links: [{from: 'a.out', to: 'b.in'}, {from: 'b.out', to: 'c.in'}], classes: []});
    return patch;
}

const moves = [
    {name: 'the selected modules move as one operation of one offset', names: ['a', 'b'], dx: 5, dy: 5.4,
     snap: false, operations: [{op: 'move', modules: ['a', 'b'], dx: 5, dy: 5}]},
    {name: 'a module gone meanwhile is left out', names: ['a', 'gone'], dx: -3, dy: 0, snap: false,
     operations: [{op: 'move', modules: ['a'], dx: -3, dy: 0}]},
    {name: 'with the grid each lands on it', names: ['a', 'b'], dx: 1, dy: 1, snap: true,
     operations: [{op: 'move', module: 'b', x: 110, y: 0}, {op: 'move', module: 'a', x: 0, y: 0}].reverse()},
    {name: 'a module already there is left', names: ['a'], dx: 0, dy: 0, snap: false, operations: []},
    {name: 'an offset under half a unit moves nothing', names: ['a'], dx: 0.3, dy: -0.4, snap: false, operations: []},
];

for (const each of moves) {
    test(each.name, () => assert.deepEqual(moveOperations(model(), each.names, each.dx, each.dy, each.snap),
                                           each.operations));
}

test('a deletion removes the modules, and only the links between modules that stay', () => {
    assert.deepEqual(deleteOperations(model(), ['c'], ['a.out b.in', 'b.out c.in']), [
        {op: 'unlink', from: 'a.out', to: 'b.in'},
        {op: 'remove', module: 'c'},
    ]);
});

test('one operation goes alone, more as a group, none as nothing', () => {
    assert.deepEqual(oneStep([{op: 'remove', module: 'a'}]), {op: 'remove', module: 'a'});
    assert.deepEqual(oneStep([{op: 'remove', module: 'a'}, {op: 'remove', module: 'b'}]),
                     {op: 'group', edits: [{op: 'remove', module: 'a'}, {op: 'remove', module: 'b'}]});
    assert.equal(oneStep([]), null);
    assert.deepEqual(relinkOperations({from: 'a.out', to: 'b.in'}, 'c.in'),
                     [{op: 'unlink', from: 'a.out', to: 'b.in'}, {op: 'link', from: 'a.out', to: 'c.in'}]);
});

function pinned() {
    const patch = new PatchModel();
    const pin = (tag, kind, more = {}) => ({tag, kind, square: true, x: 0, y: 0, ...more});
    patch.load({modules: [
        {name: 'text', class: 'Text', x: 0, y: 0, width: 10, height: 10, inputs: [], outputs: [pin('out', 'string')]},
        {name: 'number', class: 'Integer', x: 0, y: 0, width: 10, height: 10, inputs: [], outputs: [pin('out', 'int')]},
        {name: 'print', class: 'Print', x: 0, y: 0, width: 10, height: 10, outputs: [],
         inputs: [pin('int', 'int', {open: false}), pin('real', 'real'), pin('string', 'string')]},
        {name: 'two', class: 'Two', x: 0, y: 0, width: 10, height: 10, outputs: [],
         inputs: [pin('hidden', 'int', {square: false}), pin('a', 'int'), pin('b', 'int')]},
    ], links: [{from: 'number.out', to: 'two.a'}], classes: []});
    return patch;
}

const keyLinks = [
    {name: 'the output goes to the first input of its kind', from: 'text', to: 'print',
     link: {from: 'text.out', to: 'print.string'}},
    {name: 'an input that takes no more links is passed over', from: 'number', to: 'print', link: null},
    {name: 'an input the output feeds already, or one without a square, is passed over', from: 'number', to: 'two',
     link: {from: 'number.out', to: 'two.b'}},
    {name: 'a module without outputs links nothing', from: 'print', to: 'two', link: null},
];

for (const each of keyLinks) test(`L: ${each.name}`, () => assert.deepEqual(keyLink(pinned(), each.from, each.to), each.link));
