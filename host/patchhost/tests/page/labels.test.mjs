// Where links' values are written: never over a face or another value.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {placeLabels} from '../../canvas/labels.js';

const measure = {characterWidth: 5, ascent: 8, lineHeight: 10};
const face = {x: 100, y: 0, width: 100, height: 100};
const label = (key, text, places, mostChars = 50) => ({key, text, mostChars, places});

const cases = [
    {name: 'a value in the open stays at its first place', labels: [label('a', 'hello', [{x: 0, y: 200}])],
     placed: {a: {x: 0, y: 200, text: 'hello'}}},
    {name: 'a value over a face goes to the next place', labels: [label('a', 'hello', [{x: 150, y: 50}, {x: 20, y: 50}])],
     placed: {a: {x: 20, y: 50, text: 'hello'}}},
    {name: 'a long value that covers a face is shortened to fit beside it',
     labels: [label('a', 'a'.repeat(40), [{x: 40, y: 50}])], placed: {a: {x: 40, y: 50, text: 'a'.repeat(11) + '\u2026'}}},
    {name: 'a value with no free place is left out', labels: [label('a', 'hello', [{x: 150, y: 50}])], placed: {}},
    {name: 'a second value does not cover the first',
     labels: [label('a', 'hello', [{x: 0, y: 200}]), label('b', 'world', [{x: 5, y: 203}, {x: 0, y: 230}])],
     placed: {a: {x: 0, y: 200, text: 'hello'}, b: {x: 0, y: 230, text: 'world'}}},
    {name: 'a value is cut to what its link holds', labels: [label('a', 'hello world', [{x: 0, y: 200}], 6)],
     placed: {a: {x: 0, y: 200, text: 'hello\u2026'}}},
];

for (const each of cases) {
    test(each.name, () => assert.deepEqual(Object.fromEntries(placeLabels(each.labels, [face], measure)), each.placed));
}
