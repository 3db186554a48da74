// The stream of events of every tab of the canvas in this browser: one
// stream, handed to each tab through its port. A browser keeps only a few
// connections to one host, and a stream holds one for as long as it is
// open; a stream per tab would leave the seventh tab none to load with.
import {connectEvents} from './event-connection.js';
import {KeptLog} from './kept-log.js';

const ports = new Set();
let state = {open: false};
// The log's lines since the stream opened, for a tab that comes later: the
// host gives the run's lines so far to a stream as it opens, and a stream
// that opens again has them anew.
const logLines = new KeptLog();

function toEveryTab(message) {
    for (const port of ports) port.postMessage(message);
}

connectEvents(
    (name, data) => {
        if (name === 'log') logLines.add(data);
        toEveryTab({name, data});
    },
    (now) => {
        if (now.open) logLines.clear();
        state = now;
        toEveryTab({state});
    });

self.addEventListener('connect', (event) => {
    const port = event.ports[0];
    ports.add(port);
    port.addEventListener('message', (message) => {
        if (message.data === 'closing') ports.delete(port);
    });
    port.start();
    port.postMessage({state});
    for (const data of logLines.lines) port.postMessage({name: 'log', data});
});
