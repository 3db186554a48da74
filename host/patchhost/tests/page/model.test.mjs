// The page's patch model: changes applied in place, in order; one missed
// asks for the whole patch again.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {PatchModel} from '../../canvas/model.js';

const module = (name, x = 0) => ({name, class: 'Integer', x, y: 0, width: 80, height: 40, face: '', inputs: [],
                                  outputs: [{tag: 'out', kind: 'int', x: x + 83, y: 20, value: '1'}]});
const printer = (name) => ({name, class: 'Print', x: 200, y: 0, width: 80, height: 60, face: '', outputs: [],
                            inputs: [{tag: 'int', kind: 'int', x: 197, y: 10}]});

function loaded() {
    const model = new PatchModel();
    model.load({modules: [module('n'), printer('p')], links: [{from: 'n.out', to: 'p.int', value: '1'}],
                classes: ['Integer'], revision: 4, unsaved: false});
    return model;
}

const change = (revision, parts) =>
    ({revision, unsaved: true, modules: [], removed: [], linked: [], unlinked: [], ...parts});

const cases = [
    {name: 'an added module', change: change(5, {modules: [module('m')]}), result: 'applied',
     modules: ['n', 'p', 'm'], links: ['n.out p.int']},
    {name: 'a moved module is replaced in place', change: change(5, {modules: [module('n', 30)]}),
     result: 'applied', modules: ['n', 'p'], links: ['n.out p.int'], x: 30},
    {name: 'a removed module with its link', result: 'applied',
     change: change(5, {removed: ['p'], unlinked: [{from: 'n.out', to: 'p.int'}]}), modules: ['n'], links: []},
    {name: 'a new link', change: change(5, {linked: [{from: 'n.out', to: 'p.int2', value: '1'}]}),
     result: 'applied', modules: ['n', 'p'], links: ['n.out p.int', 'n.out p.int2']},
    {name: 'a change the loaded patch has already', change: change(4, {removed: ['n']}), result: 'stale',
     modules: ['n', 'p'], links: ['n.out p.int']},
    {name: 'a change after a missed one', change: change(6, {removed: ['n']}), result: 'behind',
     modules: ['n', 'p'], links: ['n.out p.int']},
];

for (const each of cases) {
    test(each.name, () => {
        const model = loaded();
        assert.equal(model.apply(each.change), each.result);
        assert.deepEqual([...model.modules.keys()], each.modules);
        assert.deepEqual([...model.links.keys()], each.links);
        assert.deepEqual(model.linksAt('n').map((link) => link.key), each.links.filter((key) => key.startsWith('n.')));
        if (each.x !== undefined) assert.equal(model.modules.get('n').x, each.x);
        assert.equal(model.unsaved, each.result === 'applied');
    });
}

test('a value reaches the pin and the links from it', () => {
    const model = loaded();
    assert.equal(model.setValue('n.out', '42'), true);
    assert.equal(model.pin('n.out', 'output').value, '42');
    assert.equal(model.links.get('n.out p.int').value, '42');
    assert.equal(model.setValue('nobody.out', '1'), false);
});

test('modules moved by one offset take their pins along and drop their faces, which are read anew', () => {
    const model = loaded();
    const link = model.links.get('n.out p.int');
    assert.equal(model.apply(change(5, {moved: {modules: ['n', 'p', 'gone'], dx: 10, dy: -5}})), 'applied');
    const [n, p] = ['n', 'p'].map((name) => model.modules.get(name));
    assert.deepEqual([n.x, n.y, p.x, p.y], [10, -5, 210, -5]);
    assert.deepEqual(model.pin('n.out', 'output'), {tag: 'out', kind: 'int', x: 93, y: 15, value: '1'});
    assert.deepEqual(model.pin('p.int', 'input'), {tag: 'int', kind: 'int', x: 207, y: 5});
    assert.equal(n.face, undefined);
    assert.equal(model.links.get('n.out p.int'), link);
    assert.deepEqual([...model.modules.keys()], ['n', 'p']);
});

// A face read after the patch goes only to a module that has none.
const faceCases = [
    {name: 'a module without a face takes it', face: undefined, taken: true, now: '<g/>'},
    {name: 'a module whose face a change brought keeps it', face: '<g>new</g>', taken: false, now: '<g>new</g>'},
    {name: 'a module that is gone takes nothing', gone: true, taken: false},
];

for (const each of faceCases) {
    test(each.name, () => {
        const model = loaded();
        model.modules.get('n').face = each.face;
        assert.equal(model.takeFace(each.gone ? 'nobody' : 'n', '<g/>'), each.taken);
        if (!each.gone) assert.equal(model.modules.get('n').face, each.now);
    });
}

test('the bounds hold every module', () => {
    assert.deepEqual(loaded().bounds(), {left: 0, top: 0, right: 280, bottom: 60});
    assert.equal(new PatchModel().bounds(), null);
});
