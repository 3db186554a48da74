// The host's stream of events (server-sent events). The browser reconnects
// by itself after a break; the page is told when the stream is lost and
// when it is back, and then reads the patch again for what it missed.
import {eventsUrl} from './api.js';

const eventNames = ['patch', 'change', 'unsaved', 'face', 'value', 'log'];

// handlers: one per event name, called with the event's data, and
// connection(state), state 'open' or 'lost'; reconnected() after a break.
export function listen(handlers) {
    const source = new EventSource(eventsUrl);
    let broken = false;
    for (const name of eventNames) {
        source.addEventListener(name, (event) => handlers[name](JSON.parse(event.data || '{}')));
    }
    source.addEventListener('error', () => {
        broken = true;
        handlers.connection('lost');
    });
    source.addEventListener('open', () => {
        handlers.connection('open');
        if (broken) handlers.reconnected();
        broken = false;
    });
    return source;
}
