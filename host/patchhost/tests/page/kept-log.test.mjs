// The log lines that the shared worker keeps for tabs that come later.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {charactersKept, KeptLog, linesKept} from '../../canvas/kept-log.js';

const line = (characters, mark = 'x') => mark.padEnd(characters, '.');

const cases = [
    {name: 'a few short lines are all kept', added: ['a', 'b', 'c'], kept: ['a', 'b', 'c']},
    {name: 'beyond the count the oldest go',
     added: Array.from({length: linesKept + 2}, (_, n) => String(n)),
     kept: Array.from({length: linesKept}, (_, n) => String(n + 2))},
    {name: 'long lines are kept only as far as their characters fit',
     added: [line(charactersKept / 2, 'a'), line(charactersKept / 2, 'b'), line(10, 'c')],
     kept: [line(charactersKept / 2, 'b'), line(10, 'c')]},
    {name: 'a line longer than all that is kept is not kept',
     added: ['a', line(charactersKept + 1, 'b')], kept: []},
];

for (const each of cases) {
    test(each.name, () => {
        const log = new KeptLog();
        for (const data of each.added) log.add(data);
        assert.deepEqual(log.lines, each.kept);
        assert.equal(log.characters, each.kept.reduce((sum, data) => sum + data.length, 0));
    });
}

test('a log cleared keeps nothing and counts from nothing again', () => {
    const log = new KeptLog();
    log.add(line(charactersKept));
    log.clear();
    log.add('a');
    assert.deepEqual(log.lines, ['a']);
    assert.equal(log.characters, 1);
});
