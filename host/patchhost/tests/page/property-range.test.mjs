// What a sheet's field says of a number property's range.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {rangeText} from '../../canvas/property-range.js';

const cases = [
    {name: 'an integer within bounds', property: {type: 'integer', min: 1, max: 100}, text: '1 to 100'},
    {name: 'a real within bounds', property: {type: 'real', min: 0, max: 0.5}, text: '0 to 0.5'},
    {name: 'an integer bounded above only', property: {type: 'integer', min: -2147483648, max: 100},
     text: 'up to 100'},
    {name: 'an integer bounded below only', property: {type: 'integer', min: 1, max: 2147483647},
     text: 'from 1'},
    {name: 'any integer', property: {type: 'integer', min: -2147483648, max: 2147483647}, text: ''},
    {name: 'any real', property: {type: 'real', min: -Number.MAX_VALUE, max: Number.MAX_VALUE}, text: ''},
    {name: 'a choice, whose list shows its labels', property: {type: 'switch', min: 0, max: 2}, text: ''},
    {name: 'a text', property: {type: 'text'}, text: ''},
    {name: 'the value of an Integer module, without bounds', property: {type: 'integer'}, text: ''},
];

for (const c of cases) test(c.name, () => assert.equal(rangeText(c.property), c.text));
