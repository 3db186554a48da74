// The edits made inside an instance, as the patch file of its class names
// its modules, and the patch read for the patch shown.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {backTo, insideName, insideOperation, openInstance, outsideReply, patchQuery} from '../../canvas/subpatch-view.js';

const operations = [
    {name: 'the outer patch takes the operation as it is', inside: '', operation: {op: 'remove', module: 'f1'},
     sent: {op: 'remove', module: 'f1'}},
    {name: 'a module inside is named as its file names it', inside: 'f1', operation: {op: 'remove', module: 'f1/pr'},
     sent: {op: 'remove', module: 'pr', inside: 'f1'}},
    {name: 'a link names the pins of the file', inside: 'f1', operation: {op: 'link', from: 'f1/in.out', to: 'f1/pr.int'},
     sent: {op: 'link', from: 'in.out', to: 'pr.int', inside: 'f1'}},
    {name: 'a move of many names each', inside: 'f1/inner',
     operation: {op: 'move', modules: ['f1/inner/a', 'f1/inner/b'], dx: 1, dy: 2},
     sent: {op: 'move', modules: ['a', 'b'], dx: 1, dy: 2, inside: 'f1/inner'}},
    {name: 'a group names the edits inside it, and goes inside as one', inside: 'f1',
     operation: {op: 'group', edits: [{op: 'unlink', from: 'f1/a.out', to: 'f1/b.in'}, {op: 'remove', module: 'f1/a'}]},
     sent: {op: 'group', edits: [{op: 'unlink', from: 'a.out', to: 'b.in'}, {op: 'remove', module: 'a'}], inside: 'f1'}},
    {name: 'a rename to a name typed with the prefix or without', inside: 'f1',
     operation: {op: 'rename', module: 'f1/pr', name: 'f1/amp'}, sent: {op: 'rename', module: 'pr', name: 'amp', inside: 'f1'}},
    {name: 'an add names no module and is placed inside', inside: 'f1', operation: {op: 'add', class: 'Print', x: 1, y: 2},
     sent: {op: 'add', class: 'Print', x: 1, y: 2, inside: 'f1'}},
    {name: 'a module of the instance named a/b in an old file is no prefix', inside: 'f1',
     operation: {op: 'remove', module: 'f1x/pr'}, sent: {op: 'remove', module: 'f1x/pr', inside: 'f1'}},
];

for (const each of operations) {
    test(each.name, () => assert.deepEqual(insideOperation(each.operation, each.inside), each.sent));
}

test('a module made inside is named from outside in the reply', () => {
    assert.deepEqual(outsideReply({ok: true, name: 'print1'}, 'f1'), {ok: true, name: 'f1/print1'});
    assert.deepEqual(outsideReply({ok: true, name: 'print1'}, ''), {ok: true, name: 'print1'});
    assert.deepEqual(outsideReply({ok: true}, 'f1'), {ok: true});
});

test('the patch read is of the instance opened last, until the trail goes back', () => {
    assert.equal(patchQuery(), 'faces=none');
    // An instance's patch asked for before it is opened, which opens nothing.
    assert.equal(patchQuery('f2'), 'faces=bare&inside=f2');
    assert.equal(insideName(), '');
    openInstance('f1');
    openInstance('f1/inner');
    assert.equal(insideName(), 'f1/inner');
    assert.equal(patchQuery(), 'faces=bare&inside=f1%2Finner');
    backTo(1);
    assert.equal(patchQuery(), 'faces=bare&inside=f1');
    backTo(0);
    assert.equal(insideName(), '');
    assert.equal(patchQuery(), 'faces=none');
});
