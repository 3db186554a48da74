// What the page says as the stream of events opens, is refused or cut, and
// comes back.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {StreamNotices} from '../../canvas/stream-notices.js';

const open = {open: true};
const cut = {open: false, reason: 'the host is not reachable'};
const closing = {open: false};

const cases = [
    {name: 'an open stream shows as open and says nothing', states: [open], said: [['show', 'open']]},
    {name: 'a stream cut shows as lost with its reason', states: [open, cut],
     said: [['show', 'open'], ['show', 'lost'], ['refuse', cut.reason]]},
    {name: 'a stream back after a cut says so', states: [cut, open],
     said: [['show', 'lost'], ['refuse', cut.reason], ['show', 'open'], ['say', 'the stream of events is back']]},
    {name: 'a close with no reason is not a loss', states: [open, closing, open], said: [['show', 'open'], ['show', 'open']]},
    {name: 'back is said once', states: [cut, open, open],
     said: [['show', 'lost'], ['refuse', cut.reason], ['show', 'open'], ['say', 'the stream of events is back'],
            ['show', 'open']]},
];

for (const each of cases) {
    test(each.name, () => {
        const said = [];
        const notices = new StreamNotices({show: (state) => said.push(['show', state]),
                                           refuse: (text) => said.push(['refuse', text]),
                                           say: (text) => said.push(['say', text])});
        for (const state of each.states) notices.changed(state);
        assert.deepEqual(said, each.said);
    });
}
