// The pointer on the canvas: what is under it (the pin nearest it comes
// first), the gestures of gesture-machine.js carried out, the pin's name,
// kind and value shown at once on hover, the wheel's zoom, and on touch a
// pinch that zooms and a long press that opens the sheet; a double click (a
// double tap) on a module opens it (open: an instance shows its patch, any
// other its sheet), on the background quick-add there, and a right click
// the context menu.
import {GestureMachine} from './gesture-machine.js';
import {nearest, wheelPixels} from './geometry.js';
import * as scene from './scene.js';
import * as view from './view.js';

const svg = document.getElementById('canvas');
const tip = document.getElementById('pin-tip');

const pinReach = 10;  // screen pixels from a pin's centre within which it is taken
const longPress = 500;  // ms
const doubleTap = 300;  // ms between the taps
const wheelStep = 1.0015;

const machine = new GestureMachine();
let model = null;
let actions = null;
let lastPoint = null;  // the patch point last under the pointer, where a paste goes
let lastClient = null;  // the same in the window, where quick-add opens
const touches = new Map();
let pinch = null;
let pressTimer = null;
let lastTap = 0;

function at(event) {
    const point = view.patchPoint(event.clientX, event.clientY);
    return {x: point.x, y: point.y, sx: event.clientX, sy: event.clientY};
}

// What is under the point: a pin near it, a link, a module, or the background.
function targetAt(event) {
    const point = view.patchPoint(event.clientX, event.clientY);
    const pin = nearest(scene.pinsNear(point, pinReach / view.zoom()), point, pinReach / view.zoom());
    if (pin) {
        const link = pin.side === 'input' ? model.linksAt(pin.module.name).find((each) => each.to === pin.key) : null;
        return {kind: 'pin', key: pin.key, side: pin.side, kindOfValue: pin.kind, link: link ?? null, pin};
    }
    const under = document.elementFromPoint(event.clientX, event.clientY);
    const link = under?.closest('[data-link]');
    if (link) return {kind: 'link', key: link.getAttribute('data-link')};
    const module = under?.closest('[data-module]');
    if (module) return {kind: 'module', name: module.getAttribute('data-module')};
    return {kind: 'background'};
}

// The pins a link dragged from the pin may end at: of the other side and
// the same kind, an input only while it takes another link.
function linkTargets(from) {
    const targets = new Set();
    const wanted = from.side === 'output' ? 'inputs' : 'outputs';
    for (const module of model.modules.values())
        for (const pin of module[wanted])
            if (pin.square && pin.kind === from.kindOfValue && (wanted === 'outputs' || pin.open !== false))
                targets.add(`${module.name}.${pin.tag} ${wanted.slice(0, -1)}`);
    return targets;
}

function showTip(target, event) {
    if (target?.kind !== 'pin') {
        tip.hidden = true;
        return;
    }
    const pin = model.pin(target.key, target.side);
    const value = target.side === 'output' ? `: ${pin?.value ?? ''}` : '';
    tip.textContent = `${target.key} (${target.kindOfValue} ${target.side})${value}`;
    tip.hidden = false;
    // Beside the pointer, kept inside the window.
    const {width, height} = tip.getBoundingClientRect();
    tip.style.left = `${Math.max(0, Math.min(event.clientX + 12, innerWidth - width - 4))}px`;
    tip.style.top = `${Math.max(0, Math.min(event.clientY + 12, innerHeight - height - 4))}px`;
}

let dragged = [];  // the modules a move takes: the selection, when the module is in it
let targetsMarked = false;

function carryOut(effects) {
    for (const effect of effects) {
        switch (effect.type) {
            case 'preview-move': {
                if (!dragged.length) dragged = actions.movedWith(effect.name);
                scene.displace(dragged, effect.dx, effect.dy);
                break;
            }
            case 'preview-link': {
                const end = scene.linkEndPoint(effect.pin, effect.side);
                if (!targetsMarked) scene.markLinkTargets(linkTargets(machine.state.target));
                targetsMarked = true;
                scene.showLinkPreview(end.point, end.side, effect.to);
                break;
            }
            case 'preview-relink': {
                const end = scene.linkEndPoint(effect.link.from, 'output');
                if (!targetsMarked) {
                    const kind = model.pin(effect.link.from, 'output')?.kind;
                    scene.markLinkTargets(linkTargets({side: 'output', kindOfValue: kind}));
                }
                targetsMarked = true;
                scene.showLinkPreview(end.point, end.side, effect.to);
                break;
            }
            case 'preview-band': scene.showBand(effect.box); break;
            case 'pan': view.panBy(effect.dx, effect.dy); break;
            case 'end':
                targetsMarked = false;
                scene.hidePreviews();
                svg.classList.remove('panning');
                break;
            case 'move': {
                const names = dragged.length ? dragged : actions.movedWith(effect.name);
                dragged = [];
                actions.move(names, effect.dx, effect.dy);
                break;
            }
            default: actions[effect.type](effect);
        }
    }
}

export function attachPointer(patchModel, gestureActions) {
    model = patchModel;
    actions = gestureActions;
    // A zoom or a pan moves the pin from under the tip.
    view.onViewChange(() => { tip.hidden = true; });
    svg.addEventListener('pointerdown', (event) => {
        if (event.pointerType === 'touch') touchDown(event);
        if (event.button !== 0 || pinch) return;
        svg.focus({preventScroll: true});
        const target = targetAt(event);
        dragged = [];
        machine.down(target, at(event), event.shiftKey, event.ctrlKey || event.metaKey);
        if (target.kind === 'background' && !event.shiftKey) svg.classList.add('panning');
        svg.setPointerCapture(event.pointerId);
        if (event.pointerType === 'touch' && target.kind === 'module') startLongPress(target.name);
    });
    // The press focuses the canvas itself: the browser's own focus would go to
    // the link whose hit area lies under a pin, and box it.
    svg.addEventListener('mousedown', (event) => event.preventDefault());
    svg.addEventListener('pointermove', (event) => {
        lastPoint = view.patchPoint(event.clientX, event.clientY);
        lastClient = {x: event.clientX, y: event.clientY};
        if (touches.has(event.pointerId) && touchMove(event)) return;
        if (machine.busy) {
            const effects = machine.move(at(event));
            if (effects.length) stopLongPress();
            carryOut(effects);
            tip.hidden = true;
        } else {
            showTip(targetAt(event), event);
        }
    });
    svg.addEventListener('pointerup', (event) => {
        stopLongPress();
        touches.delete(event.pointerId);
        if (pinch) {
            if (touches.size < 2) pinch = null;
            machine.cancel();
            return;
        }
        const over = machine.busy ? targetAt(event) : null;
        carryOut(machine.up(at(event), over));
        svg.classList.remove('panning');
        if (event.pointerType === 'touch') tapped(event);
    });
    svg.addEventListener('pointercancel', (event) => {
        stopLongPress();
        touches.delete(event.pointerId);
        cancelGesture();
    });
    svg.addEventListener('pointerleave', () => {
        tip.hidden = true;
        lastClient = null;
    });
    svg.addEventListener('dblclick', (event) => {
        const target = targetAt(event);
        if (target.kind === 'module') actions.open(target.name);
        if (target.kind === 'background') actions.quickAdd('', {x: event.clientX, y: event.clientY});
    });
    // A pin's menu is its module's.
    svg.addEventListener('contextmenu', (event) => {
        event.preventDefault();
        const target = targetAt(event);
        actions.contextMenu(target.kind === 'pin' ? {kind: 'module', name: target.pin.module.name} : target,
                            {x: event.clientX, y: event.clientY});
    });
    svg.addEventListener('wheel', (event) => {
        event.preventDefault();
        view.zoomAt(event.clientX, event.clientY, Math.pow(wheelStep, -wheelPixels(event.deltaY, event.deltaMode, innerHeight)));
    }, {passive: false});
}

// Esc: a drag ends as if it never began.
export function cancelGesture() {
    if (!machine.busy) return false;
    if (dragged.length) scene.displace(dragged, null, null);
    dragged = [];
    carryOut(machine.cancel());
    return true;
}

export function pointerPoint() { return lastPoint; }

// Where the pointer was last over the canvas, in the window; null before.
export function pointerClient() { return lastClient; }

function touchDown(event) {
    touches.set(event.pointerId, {x: event.clientX, y: event.clientY});
    if (touches.size === 2) {
        stopLongPress();
        carryOut(machine.cancel());
        const [a, b] = [...touches.values()];
        pinch = {distance: Math.hypot(a.x - b.x, a.y - b.y), middle: {x: (a.x + b.x) / 2, y: (a.y + b.y) / 2}};
    }
}

// Two fingers: the view pans with their middle, and zooms about it as their
// distance changes.
function touchMove(event) {
    touches.set(event.pointerId, {x: event.clientX, y: event.clientY});
    if (!pinch || touches.size < 2) return false;
    const [a, b] = [...touches.values()];
    const distance = Math.hypot(a.x - b.x, a.y - b.y);
    const middle = {x: (a.x + b.x) / 2, y: (a.y + b.y) / 2};
    view.panBy(middle.x - pinch.middle.x, middle.y - pinch.middle.y);
    view.zoomAt(middle.x, middle.y, distance / Math.max(pinch.distance, 1));
    pinch = {distance, middle};
    return true;
}

function startLongPress(name) {
    stopLongPress();
    pressTimer = setTimeout(() => {
        pressTimer = null;
        machine.cancel();
        actions.openSheet(name);
    }, longPress);
}

function stopLongPress() {
    if (pressTimer) clearTimeout(pressTimer);
    pressTimer = null;
}

function tapped(event) {
    const now = performance.now();
    if (now - lastTap < doubleTap) {
        const target = targetAt(event);
        if (target.kind === 'module') actions.open(target.name);
        lastTap = 0;
    } else {
        lastTap = now;
    }
}
