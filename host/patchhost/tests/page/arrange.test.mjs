// Align and spread: where each way puts the modules, and what stays.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {alignOperations, boxAround, spreadOperations} from '../../canvas/arrange.js';

const at = (name, x, y, width = 40, height = 20) => ({name, x, y, width, height});
// b is wider and lower, c the furthest right and up.
const three = [at('a', 0, 50), at('b', 100, 80, 80, 40), at('c', 300, 10)];

const aligned = [
    {way: 'left', moves: [['b', 0, 80], ['c', 0, 10]]},
    {way: 'right', moves: [['a', 300, 50], ['b', 260, 80]]},
    {way: 'centre', moves: [['a', 150, 50], ['b', 130, 80], ['c', 150, 10]]},
    {way: 'top', moves: [['a', 0, 10], ['b', 100, 10]]},
    {way: 'bottom', moves: [['a', 0, 100], ['b', 100, 80], ['c', 300, 100]]},
    {way: 'middle', moves: [['a', 0, 55], ['b', 100, 45], ['c', 300, 55]]},
];

const moves = (operations) => operations.map((operation) => [operation.module, operation.x, operation.y]);

for (const each of aligned) {
    test(`align ${each.way} moves just the modules that are not there yet`, () => {
        const expected = each.moves.filter(([name, x, y]) => {
            const module = three.find((m) => m.name === name);
            return module.x !== x || module.y !== y;
        });
        assert.deepEqual(moves(alignOperations(three, each.way)), expected);
    });
}

const spread = [
    {name: 'equal gaps along x, the outer two staying',
     modules: [at('a', 0, 0), at('b', 50, 0), at('c', 200, 0)], axis: 'x', moves: [['b', 100, 0]]},
    {name: 'by the order of their middles, whatever the selection\'s order',
     modules: [at('c', 200, 0), at('a', 0, 0), at('b', 170, 0)], axis: 'x', moves: [['b', 100, 0]]},
    {name: 'frames of other sizes keep equal gaps between them',
     modules: [at('a', 0, 0, 20), at('b', 30, 0, 60), at('c', 200, 0, 20)], axis: 'x', moves: [['b', 80, 0]]},
    {name: 'along y', modules: [at('a', 0, 0), at('b', 0, 10), at('c', 0, 100), at('d', 5, 300)], axis: 'y',
     moves: [['b', 0, 100], ['c', 0, 200]]},
    {name: 'a place between units is rounded', modules: [at('a', 0, 0, 10), at('b', 1, 0, 10), at('c', 0, 3, 10)],
     axis: 'y', moves: [['b', 1, 2]]},
    {name: 'evenly spread already: nothing', modules: [at('a', 0, 0), at('b', 100, 0), at('c', 200, 0)], axis: 'x',
     moves: []},
];

for (const each of spread) {
    test(`spread: ${each.name}`, () => {
        assert.deepEqual(moves(spreadOperations(each.modules, each.axis)), each.moves);
    });
}

test('too few modules to align or spread give no move', () => {
    assert.deepEqual(alignOperations([at('a', 5, 5)], 'left'), []);
    assert.deepEqual(spreadOperations([at('a', 0, 0), at('b', 50, 0)], 'x'), []);
});

test('the box around the modules, and none around none', () => {
    assert.deepEqual(boxAround(three), {left: 0, top: 10, right: 340, bottom: 120});
    assert.equal(boxAround([]), null);
});
