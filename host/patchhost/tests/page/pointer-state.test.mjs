// The pointer's gestures carried out: what a press, a drag and a release (or
// Esc) do to the scene, the view and the page's actions, the modules a move
// takes, and the pins a dragged link is shown it may end at.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {PatchModel} from '../../canvas/model.js';
import {PointerState} from '../../canvas/pointer-state.js';

const pin = (tag, kind, more = {}) => ({tag, kind, square: true, x: 0, y: 0, ...more});
const module = (name, inputs, outputs) => ({name, class: 'Integer', x: 0, y: 0, width: 80, height: 40, inputs, outputs});

// n.out and p.out are integers, r.out a real; of p's inputs only a takes an
// integer link: b has one already, c is a real, d has no square to link.
function loaded() {
    const model = new PatchModel();
    model.load({modules: [module('n', [], [pin('out', 'int')]), module('r', [], [pin('out', 'real')]),
                          module('p', [pin('a', 'int', {open: true}), pin('b', 'int', {open: false}), pin('c', 'real'),
                                       pin('d', 'int', {square: false})], [pin('out', 'int')])],
                links: [{from: 'n.out', to: 'p.b'}]});
    return model;
}

// Every call on the scene, the view, the canvas and the actions, in order.
function made({selected = []} = {}) {
    const calls = [];
    const record = (name, answer) => (...args) => {
        calls.push([name, ...args]);
        return answer?.(...args);
    };
    const scene = {
        displace: record('displace'),
        linkEndPoint: record('linkEndPoint', (key, side) => ({point: {x: 1, y: 2}, side})),
        markLinkTargets: (targets) => calls.push(['markLinkTargets', [...targets].sort()]),
        showLinkPreview: record('showLinkPreview'),
        showBand: record('showBand'),
        hidePreviews: record('hidePreviews'),
    };
    const view = {panBy: record('panBy')};
    const canvas = {classList: {remove: record('classList.remove')}};
    const actions = new Proxy({movedWith: (name) => (selected.includes(name) ? selected : [name])},
                              {get: (target, name) => target[name] ?? record(name)});
    return {pointer: new PointerState({model: loaded(), scene, view, canvas}, actions), calls};
}

const at = (x, y) => ({x, y, sx: x, sy: y});
const onModule = (name) => ({kind: 'module', name});
const background = {kind: 'background'};
const output = {kind: 'pin', key: 'n.out', side: 'output', kindOfValue: 'int', link: null};
const input = {kind: 'pin', key: 'p.a', side: 'input', kindOfValue: 'int', link: null};
const link = {from: 'n.out', to: 'p.b', key: 'n.out p.b'};
const linkedInput = {kind: 'pin', key: 'p.b', side: 'input', kindOfValue: 'int', link};
const ended = [['hidePreviews'], ['classList.remove', 'panning']];

const cases = [
    {name: 'a module dragged alone is shown moved, then moved', target: onModule('m'), moves: [at(10, 5), at(30, 20)],
     calls: [['displace', ['m'], 10, 5], ['displace', ['m'], 30, 20], ...ended, ['move', ['m'], 30, 20]]},
    {name: 'a selected module takes the selection with it', target: onModule('n'), selected: ['n', 'm'],
     moves: [at(4, 0)],
     calls: [['displace', ['n', 'm'], 4, 0], ...ended, ['move', ['n', 'm'], 4, 0]]},
    {name: 'a link from an output marks the open inputs of its kind once', target: output, moves: [at(10, 0), at(20, 0)],
     over: input,
     calls: [['linkEndPoint', 'n.out', 'output'], ['markLinkTargets', ['p.a input']],
             ['showLinkPreview', {x: 1, y: 2}, 'output', at(10, 0)],
             ['linkEndPoint', 'n.out', 'output'], ['showLinkPreview', {x: 1, y: 2}, 'output', at(20, 0)],
             ...ended, ['link', {type: 'link', from: 'n.out', to: 'p.a'}]]},
    {name: 'a link from an input marks the outputs of its kind', target: input, moves: [at(10, 0)], over: background,
     calls: [['linkEndPoint', 'p.a', 'input'], ['markLinkTargets', ['n.out output', 'p.out output']],
             ['showLinkPreview', {x: 1, y: 2}, 'input', at(10, 0)], ...ended]},
    {name: "a link's end moved marks the inputs that its output's kind fits", target: linkedInput,
     moves: [at(10, 0), at(12, 0)], over: input,
     calls: [['linkEndPoint', 'n.out', 'output'], ['markLinkTargets', ['p.a input']],
             ['showLinkPreview', {x: 1, y: 2}, 'output', at(10, 0)],
             ['linkEndPoint', 'n.out', 'output'], ['showLinkPreview', {x: 1, y: 2}, 'output', at(12, 0)],
             ...ended, ['relink', {type: 'relink', link, to: 'p.a'}]]},
    {name: 'a drag of the background pans the view by each step', target: background, moves: [at(10, 5), at(15, 5)],
     calls: [['panBy', 10, 5], ['panBy', 5, 0], ...ended]},
    {name: 'a band is shown, then selects', target: background, shift: true, moves: [at(40, 30)],
     calls: [['showBand', {left: 0, top: 0, right: 40, bottom: 30}], ...ended,
             ['band', {type: 'band', box: {left: 0, top: 0, right: 40, bottom: 30}, additive: false}]]},
    {name: 'a click goes to the actions as it is', target: onModule('m'), moves: [],
     calls: [['select', {type: 'select', item: 'module m', additive: false}]]},
];

for (const each of cases) {
    test(each.name, () => {
        const {pointer, calls} = made(each);
        pointer.machine.down(each.target, at(0, 0), Boolean(each.shift));
        for (const point of each.moves) pointer.carryOut(pointer.machine.move(point));
        const last = each.moves.at(-1) ?? at(0, 0);
        pointer.carryOut(pointer.machine.up(last, each.over ?? null));
        assert.deepEqual(calls, each.calls);
        assert.deepEqual(pointer.dragged, []);
        assert.equal(pointer.targetsMarked, false);
    });
}

test('the next link dragged marks its targets again', () => {
    const {pointer, calls} = made();
    for (const target of [output, input]) {
        pointer.machine.down(target, at(0, 0), false);
        pointer.carryOut(pointer.machine.move(at(10, 0)));
        pointer.carryOut(pointer.machine.up(at(10, 0), null));
    }
    assert.deepEqual(calls.filter(([name]) => name === 'markLinkTargets'),
                     [['markLinkTargets', ['p.a input']], ['markLinkTargets', ['n.out output', 'p.out output']]]);
});

const cancels = [
    {name: 'Esc puts the modules of a move back and moves none', target: onModule('n'), selected: ['n', 'm'],
     calls: [['displace', ['n', 'm'], 10, 0], ['displace', ['n', 'm'], null, null], ...ended], cancelled: true},
    {name: 'Esc ends a pan', target: background, calls: [['panBy', 10, 0], ...ended], cancelled: true},
    {name: 'Esc with no gesture under way is not taken', calls: [], cancelled: false},
];

for (const each of cancels) {
    test(each.name, () => {
        const {pointer, calls} = made(each);
        if (each.target) {
            pointer.machine.down(each.target, at(0, 0), false);
            pointer.carryOut(pointer.machine.move(at(10, 0)));
        }
        assert.equal(pointer.cancelGesture(), each.cancelled);
        assert.deepEqual(calls, each.calls);
        assert.deepEqual(pointer.dragged, []);
        assert.equal(pointer.machine.busy, false);
    });
}
