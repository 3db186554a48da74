// The patch read into the page's model: one read at a time, changes that
// come during a read applied after it, and a read again when one was missed.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {PatchModel} from '../../canvas/model.js';
import {PatchReading} from '../../canvas/patch-reading.js';

const module = (name) => ({name, class: 'Integer', x: 0, y: 0, width: 80, height: 40, inputs: [], outputs: []});
const patch = (revision, names = ['n']) => ({modules: names.map(module), links: [], revision});
const change = (revision, names) => ({revision, unsaved: true, modules: names.map(module), removed: [], linked: [],
                                      unlinked: []});

// Each read waits until the test answers it with a patch, or with a refusal.
function made() {
    const reads = [];
    const loads = [];
    const failures = [];
    const model = new PatchModel();
    const reading = new PatchReading(model, {
        fetchPatch: () => new Promise((resolve, reject) => reads.push({resolve, reject})),
        loaded: (read, first) => loads.push({revision: read.revision, first}),
        failed: (failure) => failures.push(failure.message),
    });
    // The read under way answered, and the promise's turn taken.
    const answer = async (read) => {
        reads.at(-1)[read instanceof Error ? 'reject' : 'resolve'](read);
        await new Promise((resolve) => setImmediate(resolve));
    };
    return {model, reading, reads, loads, failures, answer};
}

const modulesOf = (model) => [...model.modules.keys()];

test('a read loads the patch, the first of them saying so', async () => {
    const {model, reading, loads, answer} = made();
    const done = reading.refresh();
    await answer(patch(4));
    await done;
    reading.refresh();
    await answer(patch(5, ['n', 'm']));
    assert.deepEqual(loads, [{revision: 4, first: true}, {revision: 5, first: false}]);
    assert.deepEqual(modulesOf(model), ['n', 'm']);
    assert.equal(reading.fetching, null);
});

test('reads asked for during a read are one more read after it', async () => {
    const {reading, reads, loads, answer} = made();
    const first = reading.refresh();
    assert.equal(reading.refresh(), first);
    assert.equal(reading.refresh(), first);
    await answer(patch(4));
    assert.equal(reads.length, 2);
    await answer(patch(6));
    await first;
    assert.equal(reads.length, 2);
    assert.deepEqual(loads.map((each) => each.revision), [4, 6]);
});

const during = [
    {name: 'a change during a read is applied after it', changes: [change(5, ['m'])], patch: patch(4), reads: 1,
     revision: 5, modules: ['n', 'm']},
    {name: 'a change the read has already is left', changes: [change(5, ['m'])], patch: patch(5), reads: 1,
     revision: 5, modules: ['n']},
    {name: 'a change after one missed reads the patch again', changes: [change(7, ['m'])], patch: patch(4), reads: 2,
     revision: 4, modules: ['n']},
    {name: 'changes in order are applied in order', changes: [change(5, ['m']), change(6, ['k'])], patch: patch(4),
     reads: 1, revision: 6, modules: ['n', 'm', 'k']},
];

for (const each of during) {
    test(each.name, async () => {
        const {model, reading, reads, answer} = made();
        reading.refresh();
        for (const one of each.changes) assert.equal(reading.changed(one), 'waiting');
        await answer(each.patch);
        assert.equal(reads.length, each.reads);
        assert.equal(model.revision, each.revision);
        assert.deepEqual(modulesOf(model), each.modules);
    });
}

test('changes between reads go to the model at once, and one missed reads the patch', async () => {
    const {model, reading, reads, answer} = made();
    reading.refresh();
    await answer(patch(4));
    assert.equal(reading.changed(change(5, ['m'])), 'applied');
    assert.equal(reading.changed(change(5, ['m'])), 'stale');
    assert.deepEqual(modulesOf(model), ['n', 'm']);
    assert.equal(reads.length, 1);
    assert.equal(reading.changed(change(9, ['k'])), 'behind');
    assert.equal(reads.length, 2);
});

test('a refused read is said, and the next that succeeds is the first', async () => {
    const {reading, loads, failures, answer} = made();
    reading.refresh();
    await answer(new Error('no host'));
    assert.equal(reading.fetching, null);
    reading.refresh();
    await answer(patch(4));
    assert.deepEqual(failures, ['no host']);
    assert.deepEqual(loads, [{revision: 4, first: true}]);
});
