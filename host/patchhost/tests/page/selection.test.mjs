// Selection: clicks, Shift-clicks, the band, all, and what the patch lost.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {PatchModel} from '../../canvas/model.js';
import {Selection} from '../../canvas/selection.js';

function model() {
    const patch = new PatchModel();
    const at = (name, x, y) => ({name, class: 'Integer', x, y, width: 50, height: 30, inputs: [], outputs: []});
    patch.load({modules: [at('a', 0, 0), at('b', 100, 0), at('c', 0, 100)],
                links: [{from: 'a.out', to: 'b.in'}, {from: 'a.out', to: 'c.in'}], classes: []});
    return patch;
}

const clicks = [
    {name: 'a click selects one', steps: [['module a', false], ['module b', false]], selected: ['module b']},
    {name: 'Shift-click adds', steps: [['module a', false], ['module b', true]], selected: ['module a', 'module b']},
    {name: 'Shift-click removes', steps: [['module a', false], ['module b', true], ['module a', true]],
     selected: ['module b']},
    {name: 'a link is selected as a module is', steps: [['link a.out b.in', false]], selected: ['link a.out b.in']},
];

for (const each of clicks) {
    test(each.name, () => {
        const selection = new Selection();
        for (const [item, additive] of each.steps) selection.click(item, additive);
        assert.deepEqual([...selection.items], each.selected);
    });
}

const bands = [
    {name: 'a band touching two modules takes the link between them', box: {left: 40, top: 10, right: 110, bottom: 20},
     additive: false, selected: ['module a', 'module b', 'link a.out b.in']},
    {name: 'a band on nothing clears', box: {left: 300, top: 300, right: 310, bottom: 310}, additive: false, selected: []},
    {name: 'a band with Shift adds to what was selected', box: {left: 0, top: 120, right: 5, bottom: 125},
     additive: true, selected: ['module b', 'module c']},
];

for (const each of bands) {
    test(each.name, () => {
        const selection = new Selection();
        selection.click('module b', false);
        selection.band(each.box, model(), each.additive);
        assert.deepEqual([...selection.items], each.selected);
    });
}

test('all, then what the patch no longer has goes', () => {
    const patch = model();
    const selection = new Selection();
    selection.all(patch);
    assert.equal(selection.size, 5);
    patch.apply({revision: 1, unsaved: true, modules: [], removed: ['c'], linked: [],
                 unlinked: [{from: 'a.out', to: 'c.in'}]});
    selection.prune(patch);
    assert.deepEqual(selection.modules(), ['a', 'b']);
    assert.deepEqual(selection.links(), ['a.out b.in']);
});
