// The pointer on the canvas: what is under it (the pin nearest it comes
// first), its gestures given to the PointerState that carries them out, the pin's name,
// kind and value shown at once on hover, the wheel's zoom, and on touch a
// pinch that zooms and a long press that opens the sheet; a double click (a
// double tap) on a module opens it (open: an instance shows its patch, any
// other its sheet), on the background quick-add there, and a right click
// the context menu.
import {nearest, wheelPixels} from './geometry.js';

const svg = document.getElementById('canvas');
const tip = document.getElementById('pin-tip');

const pinReach = 10;  // screen pixels from a pin's centre within which it is taken
const longPress = 500;  // ms
const doubleTap = 300;  // ms between the taps
const wheelStep = 1.0015;

function at(pointer, event) {
    const point = pointer.view.patchPoint(event.clientX, event.clientY);
    return {x: point.x, y: point.y, sx: event.clientX, sy: event.clientY};
}

// What is under the point: a pin near it, a link, a module, or the background.
function targetAt(pointer, event) {
    const {view, scene, model} = pointer;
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

function showTip(model, target, event) {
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

export function attachPointer(pointer) {
    const {machine, touches, actions, view} = pointer;
    // A zoom or a pan moves the pin from under the tip.
    view.onViewChange(() => { tip.hidden = true; });
    svg.addEventListener('pointerdown', (event) => {
        if (event.pointerType === 'touch') touchDown(pointer, event);
        if (event.button !== 0 || pointer.pinch) return;
        svg.focus({preventScroll: true});
        const target = targetAt(pointer, event);
        pointer.dragged = [];
        machine.down(target, at(pointer, event), event.shiftKey, event.ctrlKey || event.metaKey);
        if (target.kind === 'background' && !event.shiftKey) svg.classList.add('panning');
        svg.setPointerCapture(event.pointerId);
        if (event.pointerType === 'touch' && target.kind === 'module') startLongPress(pointer, target.name);
    });
    // The press focuses the canvas itself: the browser's own focus would go to
    // the link whose hit area lies under a pin, and box it.
    svg.addEventListener('mousedown', (event) => event.preventDefault());
    svg.addEventListener('pointermove', (event) => {
        pointer.lastPoint = view.patchPoint(event.clientX, event.clientY);
        pointer.lastClient = {x: event.clientX, y: event.clientY};
        if (touches.has(event.pointerId) && touchMove(pointer, event)) return;
        if (machine.busy) {
            const effects = machine.move(at(pointer, event));
            if (effects.length) stopLongPress(pointer);
            pointer.carryOut(effects);
            tip.hidden = true;
        } else {
            showTip(pointer.model, targetAt(pointer, event), event);
        }
    });
    svg.addEventListener('pointerup', (event) => {
        stopLongPress(pointer);
        touches.delete(event.pointerId);
        if (pointer.pinch) {
            if (touches.size < 2) pointer.pinch = null;
            machine.cancel();
            return;
        }
        const over = machine.busy ? targetAt(pointer, event) : null;
        pointer.carryOut(machine.up(at(pointer, event), over));
        svg.classList.remove('panning');
        if (event.pointerType === 'touch') tapped(pointer, event);
    });
    svg.addEventListener('pointercancel', (event) => {
        stopLongPress(pointer);
        touches.delete(event.pointerId);
        pointer.cancelGesture();
    });
    svg.addEventListener('pointerleave', () => {
        tip.hidden = true;
        pointer.lastClient = null;
    });
    svg.addEventListener('dblclick', (event) => {
        const target = targetAt(pointer, event);
        if (target.kind === 'module') actions.open(target.name);
        if (target.kind === 'background') actions.quickAdd('', {x: event.clientX, y: event.clientY});
    });
    // A pin's menu is its module's.
    svg.addEventListener('contextmenu', (event) => {
        event.preventDefault();
        const target = targetAt(pointer, event);
        actions.contextMenu(target.kind === 'pin' ? {kind: 'module', name: target.pin.module.name} : target,
                            {x: event.clientX, y: event.clientY});
    });
    svg.addEventListener('wheel', (event) => {
        event.preventDefault();
        view.zoomAt(event.clientX, event.clientY, Math.pow(wheelStep, -wheelPixels(event.deltaY, event.deltaMode, innerHeight)));
    }, {passive: false});
}

function touchDown(pointer, event) {
    const {touches} = pointer;
    touches.set(event.pointerId, {x: event.clientX, y: event.clientY});
    if (touches.size === 2) {
        stopLongPress(pointer);
        pointer.carryOut(pointer.machine.cancel());
        const [a, b] = [...touches.values()];
        pointer.pinch = {distance: Math.hypot(a.x - b.x, a.y - b.y), middle: {x: (a.x + b.x) / 2, y: (a.y + b.y) / 2}};
    }
}

// Two fingers: the view pans with their middle, and zooms about it as their
// distance changes.
function touchMove(pointer, event) {
    const {touches, pinch, view} = pointer;
    touches.set(event.pointerId, {x: event.clientX, y: event.clientY});
    if (!pinch || touches.size < 2) return false;
    const [a, b] = [...touches.values()];
    const distance = Math.hypot(a.x - b.x, a.y - b.y);
    const middle = {x: (a.x + b.x) / 2, y: (a.y + b.y) / 2};
    view.panBy(middle.x - pinch.middle.x, middle.y - pinch.middle.y);
    view.zoomAt(middle.x, middle.y, distance / Math.max(pinch.distance, 1));
    pointer.pinch = {distance, middle};
    return true;
}

function startLongPress(pointer, name) {
    stopLongPress(pointer);
    pointer.pressTimer = setTimeout(() => {
        pointer.pressTimer = null;
        pointer.machine.cancel();
        pointer.actions.openSheet(name);
    }, longPress);
}

function stopLongPress(pointer) {
    if (pointer.pressTimer) clearTimeout(pointer.pressTimer);
    pointer.pressTimer = null;
}

function tapped(pointer, event) {
    const now = performance.now();
    if (now - pointer.lastTap < doubleTap) {
        const target = targetAt(pointer, event);
        if (target.kind === 'module') pointer.actions.open(target.name);
        pointer.lastTap = 0;
    } else {
        pointer.lastTap = now;
    }
}
