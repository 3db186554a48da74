// The host's stream of events, for this tab. The tabs of a browser share
// one stream through a shared worker (events-worker.js), or in a browser
// without one through the tab that holds a lock (events-leader.js); a
// browser with neither gives the tab a stream of its own. What happened
// while the stream was away is caught up by a fetch of the whole patch once
// it is back.
import {connectEvents, eventNames} from './event-connection.js';
import {canShareByLock, shareEvents} from './events-leader.js';

// handlers: {patch(data), face(data), problem(data), value(data), log(data), reconnected(),
// connection(state)}; connection may be left out. It is told {open: true}
// when the stream is open, and {open: false, reason} while it is refused or
// cut ({open: false} alone while the first stream opens).
export function listen(handlers) {
    let broken = false;
    const onEvent = (name, data) => {
        if (eventNames.includes(name)) handlers[name](JSON.parse(data || '{}'));
    };
    const onState = (state) => {
        handlers.connection?.(state);
        if (state.open && broken) handlers.reconnected();
        broken = !state.open;
    };
    if (typeof SharedWorker === 'undefined') {
        (canShareByLock() ? shareEvents : connectEvents)(onEvent, onState);
        return;
    }
    const worker = new SharedWorker(new URL('./events-worker.js', import.meta.url), {type: 'module'});
    worker.port.addEventListener('message', (message) => {
        if (message.data.state) onState(message.data.state);
        else onEvent(message.data.name, message.data.data);
    });
    worker.port.start();
    // A page kept for the back button may come back to its port.
    addEventListener('pagehide', (event) => {
        if (!event.persisted) worker.port.postMessage('closing');
    });
}
