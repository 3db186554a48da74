// The host's stream of events (server-sent events). The browser reconnects
// by itself after a break; what happened meanwhile is caught up by a fetch
// of the whole patch once the stream is back.
import {eventsUrl} from './api.js';

// handlers: {patch(data), face(data), value(data), log(data), reconnected()}
export function listen(handlers) {
    const source = new EventSource(eventsUrl);
    let broken = false;
    for (const name of ['patch', 'change', 'face', 'value', 'log']) {
        source.addEventListener(name, (event) => handlers[name](JSON.parse(event.data || '{}')));
    }
    source.addEventListener('error', () => {
        broken = true;
    });
    source.addEventListener('open', () => {
        if (broken) handlers.reconnected();
        broken = false;
    });
    return source;
}
