// The pointer's gestures as a state machine: what each press, drag and
// release gives the page to do.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {GestureMachine} from '../../canvas/gesture-machine.js';

const at = (x, y) => ({x, y, sx: x, sy: y});
const module = {kind: 'module', name: 'n'};
const background = {kind: 'background'};
const output = {kind: 'pin', key: 'n.out', side: 'output'};
const freeInput = {kind: 'pin', key: 'p.int', side: 'input', link: null};
const link = {from: 'n.out', to: 'p.int', key: 'n.out p.int'};
const linkedInput = {kind: 'pin', key: 'p.int', side: 'input', link};
const otherInput = {kind: 'pin', key: 'q.int', side: 'input'};

const cases = [
    {name: 'a click on a module selects it', target: module, to: at(1, 1),
     effects: [{type: 'select', item: 'module n', additive: false}]},
    {name: 'a Shift-click adds it', target: module, shift: true, to: at(0, 0),
     effects: [{type: 'select', item: 'module n', additive: true}]},
    {name: 'a click on the background clears', target: background, to: at(0, 0), effects: [{type: 'clear'}]},
    {name: 'a drag of a module moves it', target: module, to: at(30, 20),
     effects: [{type: 'end'}, {type: 'move', name: 'n', dx: 30, dy: 20}]},
    {name: 'a drag from an output to an input links them', target: output, to: at(50, 0), over: freeInput,
     effects: [{type: 'end'}, {type: 'link', from: 'n.out', to: 'p.int'}]},
    {name: 'a drag from an input to an output links them too', target: freeInput, to: at(50, 0), over: output,
     effects: [{type: 'end'}, {type: 'link', from: 'n.out', to: 'p.int'}]},
    {name: 'a drag from an output to another output links nothing', target: output, to: at(50, 0), over: output,
     effects: [{type: 'end'}]},
    {name: 'a drag from a linked input moves the link to another input', target: linkedInput, to: at(50, 0),
     over: otherInput, effects: [{type: 'end'}, {type: 'relink', link, to: 'q.int'}]},
    {name: 'a link end dropped on nothing takes the link away', target: linkedInput, to: at(50, 0), over: background,
     effects: [{type: 'end'}, {type: 'relink', link, to: null}]},
    {name: 'a link end dropped back where it was changes nothing', target: linkedInput, to: at(50, 0),
     over: linkedInput, effects: [{type: 'end'}]},
    {name: 'a drag of the background with Shift selects by a band in place of the selection', target: background,
     shift: true, to: at(40, 30),
     effects: [{type: 'end'}, {type: 'band', box: {left: 0, top: 0, right: 40, bottom: 30}, additive: false}]},
    {name: 'with Ctrl too the band adds to the selection', target: background, shift: true, adding: true,
     to: at(40, 30), effects: [{type: 'end'}, {type: 'band', box: {left: 0, top: 0, right: 40, bottom: 30}, additive: true}]},
];

for (const each of cases) {
    test(each.name, () => {
        const machine = new GestureMachine();
        machine.down(each.target, at(0, 0), Boolean(each.shift), Boolean(each.adding));
        machine.move(each.to);
        assert.deepEqual(machine.up(each.to, each.over ?? null), each.effects);
        assert.equal(machine.busy, false);
    });
}

test('a drag of the background pans by each step of the pointer', () => {
    const machine = new GestureMachine();
    machine.down(background, at(0, 0), false);
    assert.deepEqual(machine.move(at(10, 5)), [{type: 'pan', dx: 10, dy: 5}]);
    assert.deepEqual(machine.move(at(12, 5)), [{type: 'pan', dx: 2, dy: 0}]);
});

test('a move within the slop is still a click; Esc ends a drag', () => {
    const machine = new GestureMachine();
    machine.down(module, at(0, 0), false);
    assert.deepEqual(machine.move(at(2, 2)), []);
    assert.deepEqual(machine.move(at(20, 0)), [{type: 'preview-move', name: 'n', dx: 20, dy: 0}]);
    assert.deepEqual(machine.cancel(), [{type: 'end'}]);
    assert.deepEqual(machine.up(at(20, 0), null), []);
});
