// The tabs' one stream in a browser without shared workers: the tab that
// holds a lock of the browser's keeps the stream and hands every event to
// the others on a broadcast channel; when it goes, the next tab takes the
// lock and opens the stream. As with the shared worker, a browser's few
// connections to the canvas stay free for loading, however many tabs are
// open.
import {connectEvents} from './event-connection.js';
import {KeptLog} from './kept-log.js';

const name = `canvas-events ${location.host}`;

export const canShareByLock = () => typeof BroadcastChannel !== 'undefined' && Boolean(navigator.locks);

// onEvent(name, dataText), onState(state) as connectEvents gives them.
export function shareEvents(onEvent, onState) {
    const channel = new BroadcastChannel(name);
    let leading = false;
    let state = {open: false};
    // The log since the stream opened, for a tab that comes later.
    const logLines = new KeptLog();
    channel.addEventListener('message', ({data}) => {
        if (data === 'hello') {
            if (!leading) return;
            channel.postMessage({state});
            for (const line of logLines.lines) channel.postMessage({name: 'log', data: line});
        } else if (!leading) {
            if (data.state) onState(data.state);
            else onEvent(data.name, data.data);
        }
    });
    channel.postMessage('hello');
    // Held until the tab goes: the lock's promise never settles.
    navigator.locks.request(name, () => new Promise(() => {
        leading = true;
        // The stream that the tab opens gives the run's log anew: the page
        // reads the log and the patch again, as after a cut.
        const told = (now) => {
            if (now.open) logLines.clear();
            state = now;
            onState(now);
            channel.postMessage({state: now});
        };
        told({open: false, reason: 'the stream of events moves to another tab'});
        connectEvents((event, data) => {
            if (event === 'log') logLines.add(data);
            onEvent(event, data);
            channel.postMessage({name: event, data});
        }, told);
    }));
}
