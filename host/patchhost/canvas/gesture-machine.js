// What a press of the pointer becomes, as a state machine apart from the
// DOM: a click selects, a drag of a module moves it (and the rest of the
// selection), a drag from a pin draws a link (from either end), a drag from
// an input that has a link moves that link's end (dropped on nothing, the
// link goes), a drag of the background pans, and with Shift draws a band
// that selects what it touches in place of what was selected (with Ctrl
// or Cmd as well, adds it). Esc cancels any of them. Each step gives
// the effects for the page to carry out.

export const clickSlop = 3;  // screen pixels a click may wander before it is a drag

// target: {kind: 'module', name} | {kind: 'link', key} | {kind: 'background'}
//       | {kind: 'pin', key, side, link}  (link: the link that ends at that input)
// at: {x, y} in patch units, {sx, sy} on the screen.
export class GestureMachine {
    constructor() { this.state = {name: 'idle'}; }

    // adding: Ctrl or Cmd is held, for a band that adds to the selection.
    down(target, at, shift, adding = false) {
        this.state = {name: 'pressed', target, start: at, last: at, shift, adding};
        return [];
    }

    move(at) {
        const state = this.state;
        if (state.name === 'idle') return [];
        if (state.name === 'pressed') {
            if (Math.hypot(at.sx - state.start.sx, at.sy - state.start.sy) <= clickSlop) return [];
            this.state = {...state, name: dragOf(state.target, state.shift)};
        }
        return this.dragEffects(at);
    }

    dragEffects(at) {
        const state = this.state;
        const {target, start} = state;
        const dx = at.x - start.x;
        const dy = at.y - start.y;
        switch (state.name) {
            case 'moving': return [{type: 'preview-move', name: target.name, dx, dy}];
            case 'linking': return [{type: 'preview-link', pin: target.key, side: target.side, to: at}];
            case 'relinking': return [{type: 'preview-relink', link: target.link, to: at}];
            case 'banding': return [{type: 'preview-band', box: boxOf(start, at)}];
            case 'panning': {
                const effect = {type: 'pan', dx: at.sx - state.last.sx, dy: at.sy - state.last.sy};
                state.last = at;
                return [effect];
            }
        }
        return [];
    }

    // over: what is under the pointer where it is let go (as for down).
    up(at, over) {
        const state = this.state;
        this.state = {name: 'idle'};
        const {target, start} = state;
        switch (state.name) {
            case 'pressed': return clickEffects(target, state.shift);
            case 'moving': return [{type: 'end'}, {type: 'move', name: target.name, dx: at.x - start.x, dy: at.y - start.y}];
            case 'linking': {
                const effects = [{type: 'end'}];
                if (over?.kind === 'pin' && over.side !== target.side)
                    effects.push(target.side === 'output' ?
                        {type: 'link', from: target.key, to: over.key} :
                        {type: 'link', from: over.key, to: target.key});
                return effects;
            }
            case 'relinking': {
                const onInput = over?.kind === 'pin' && over.side === 'input';
                if (onInput && over.key === target.key) return [{type: 'end'}];
                return [{type: 'end'}, {type: 'relink', link: target.link, to: onInput ? over.key : null}];
            }
            case 'banding': return [{type: 'end'}, {type: 'band', box: boxOf(start, at), additive: state.adding}];
            case 'panning': return [{type: 'end'}];
        }
        return [];
    }

    cancel() {
        const wasDragging = this.state.name !== 'idle' && this.state.name !== 'pressed';
        this.state = {name: 'idle'};
        return wasDragging ? [{type: 'end'}] : [];
    }

    get busy() { return this.state.name !== 'idle'; }
}

function dragOf(target, shift) {
    if (target.kind === 'module') return 'moving';
    if (target.kind === 'pin') return target.side === 'input' && target.link ? 'relinking' : 'linking';
    if (target.kind === 'background') return shift ? 'banding' : 'panning';
    return 'idle';
}

function clickEffects(target, shift) {
    if (target.kind === 'module') return [{type: 'select', item: `module ${target.name}`, additive: shift}];
    if (target.kind === 'link') return [{type: 'select', item: `link ${target.key}`, additive: shift}];
    if (target.kind === 'background' && !shift) return [{type: 'clear'}];
    return [];
}

function boxOf(a, b) {
    return {left: Math.min(a.x, b.x), top: Math.min(a.y, b.y), right: Math.max(a.x, b.x), bottom: Math.max(a.y, b.y)};
}
