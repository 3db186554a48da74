// Quick-add's search: what a text finds, in which order, and the arrows.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {mostShown, nextChoice, quickAddMatches} from '../../canvas/quick-add-search.js';

const classes = ['Integer', 'Print', 'Real', 'Text', 'XServer'];
const modules = ['on', 'srv', 'shown', 'printer', 'text'];
const found = (text) => quickAddMatches(text, classes, modules).map(({kind, name}) => `${kind} ${name}`);

const searches = [
    {text: '', found: ['class Integer', 'class Print', 'class Real', 'class Text', 'class XServer']},
    {text: 'print', found: ['class Print', 'module printer']},
    {text: 'PR', found: ['class Print', 'module printer']},
    {text: 'srv', found: ['module srv']},
    {text: 'e', found: ['class Integer', 'class Real', 'class Text', 'class XServer', 'module printer', 'module text']},
    {text: 'text', found: ['class Text', 'module text']},
    {text: 'er', found: ['class Integer', 'class XServer', 'module printer']},
    {text: 'own', found: ['module shown']},
    {text: '  srv ', found: ['module srv']},
    {text: 'nothing', found: []},
];

for (const each of searches) {
    test(`${JSON.stringify(each.text)} finds ${each.found.join(', ') || 'nothing'}`, () => {
        assert.deepEqual(found(each.text), each.found);
    });
}

test('a name that is the text comes before one that starts with it, and that before one that holds it', () => {
    const names = quickAddMatches('in', ['Print', 'Into', 'In'], []).map((each) => each.name);
    assert.deepEqual(names, ['In', 'Into', 'Print']);
});

test(`at most ${mostShown} are offered`, () => {
    const many = Array.from({length: 40}, (_, i) => `Class${i}`);
    assert.equal(quickAddMatches('class', many, []).length, mostShown);
    assert.equal(quickAddMatches('', many, []).length, mostShown);
});

const arrows = [
    {chosen: 0, count: 3, key: 'ArrowDown', next: 1},
    {chosen: 2, count: 3, key: 'ArrowDown', next: 0},
    {chosen: 0, count: 3, key: 'ArrowUp', next: 2},
    {chosen: 1, count: 3, key: 'Enter', next: 1},
    {chosen: 0, count: 0, key: 'ArrowDown', next: 0},
];

for (const each of arrows) {
    test(`${each.key} from ${each.chosen} of ${each.count} chooses ${each.next}`, () => {
        assert.equal(nextChoice(each.chosen, each.count, each.key), each.next);
    });
}
