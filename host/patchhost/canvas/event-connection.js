// One stream of the host's events (server-sent events) that keeps itself
// open: the browser tries a cut stream again by itself, and a stream that
// the host refused (too many streams, or the host was stopping) is tried
// again here, sooner at first, then at most every lastRetry.
import {eventsUrl} from './api.js';

export const eventNames = ['patch', 'change', 'unsaved', 'file', 'face', 'problem', 'value', 'log'];
// In milliseconds.
const firstRetry = 500;
const lastRetry = 5000;

// onEvent(name, dataText) for every event; onState({open: true}) once the
// stream is open, {open: false, reason} when it is refused or cut.
export function connectEvents(onEvent, onState) {
    let delay = firstRetry;
    const open = () => {
        const source = new EventSource(eventsUrl);
        for (const name of eventNames) {
            source.addEventListener(name, (event) => onEvent(name, event.data));
        }
        source.addEventListener('open', () => {
            delay = firstRetry;
            onState({open: true});
        });
        source.addEventListener('error', () => {
            if (source.readyState !== EventSource.CLOSED) {
                onState({open: false, reason: 'the stream of events was cut; trying again'});
                return;
            }
            source.close();
            onState({open: false, reason: `the host refused the stream of events; trying again in ${delay / 1000} s`});
            setTimeout(open, delay);
            delay = Math.min(delay * 2, lastRetry);
        });
    };
    open();
}
