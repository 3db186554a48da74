// What the page says as the stream of events is refused or cut, and when it
// is back; the toolbar shows whether the host is reachable.
export class StreamNotices {
    // show('open' | 'lost'), refuse(text), say(text): the page's own.
    constructor({show, refuse, say}) {
        this.show = show;
        this.refuse = refuse;
        this.say = say;
        this.lost = false;
    }

    // state: {open, reason} as events.js tells it.
    changed(state) {
        if (state.open || state.reason) this.show(state.open ? 'open' : 'lost');
        if (!state.open && state.reason) this.refuse(state.reason);
        if (state.open && this.lost) this.say('the stream of events is back');
        this.lost = !state.open && Boolean(state.reason);
    }
}
