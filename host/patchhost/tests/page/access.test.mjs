// The token of the page's address, and the address that the page keeps.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {splitToken} from '../../canvas/access.js';

test('the token is taken out of the address, and the rest of it stays', () => {
    const cases = [
        ['http://10.0.0.5:8090/?token=abc', 'abc', 'http://10.0.0.5:8090/'],
        ['http://10.0.0.5:8090/', null, 'http://10.0.0.5:8090/'],
        ['https://board.local/?x=1&token=abc#top', 'abc', 'https://board.local/?x=1#top'],
        ['http://127.0.0.1:8090/index.html?token=a%2Bb', 'a+b', 'http://127.0.0.1:8090/index.html'],
    ];
    for (const [href, token, address] of cases) assert.deepEqual(splitToken(href), {token, address}, href);
});
