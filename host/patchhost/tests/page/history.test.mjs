// What the page says of an undo, a redo or a jump in the history, and the entries of its list.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {historyEntries, replayNotice} from '../../canvas/history-list.js';

const notices = [
    {name: 'an undo names what it took back', reply: {ok: true, undid: 'move of 3 modules'},
     notice: 'undid: move of 3 modules'},
    {name: 'a redo names what it made again', reply: {ok: true, redid: 'removal of srv'},
     notice: 'redid: removal of srv'},
    {name: 'a jump names each step', reply: {ok: true, undid: ['move of a', 'link a.out b.in']},
     notice: 'undid: move of a, link a.out b.in'},
    {name: 'a long jump names the first few', reply: {ok: true, redid: ['a', 'b', 'c', 'd', 'e']},
     notice: 'redid: a, b, c and 2 more'},
    {name: 'a jump to where it is', reply: {ok: true, redid: []}, notice: 'the history is at that step already'},
];

for (const each of notices) test(each.name, () => assert.equal(replayNotice(each.reply), each.notice));

test('each entry goes to the state after its step, and the last done is the current one', () => {
    const steps = [{label: 'move of a', done: true}, {label: 'removal of b', done: true},
                   {label: 'link a.out c.in', done: false}];
    assert.deepEqual(historyEntries(steps), [
        {step: 1, label: 'move of a', done: true, current: false},
        {step: 2, label: 'removal of b', done: true, current: true},
        {step: 3, label: 'link a.out c.in', done: false, current: false},
    ]);
    assert.deepEqual(historyEntries([{label: 'move of a', done: false}]).map((entry) => entry.current), [false],
                     'with every step undone none is current');
});
