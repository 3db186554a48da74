// The canvas page: fetches the patch, draws it, and ties the gestures, the
// palette, the sheet, the toolbar and the log to the host's API and its
// stream of events.
import * as api from './api.js';
import * as canvas from './canvas.js';
import {listen} from './events.js';
import {attachGestures} from './gestures.js';
import {appendLog} from './log.js';
import {refuse, say} from './notice.js';
import {showClasses} from './palette.js';
import {openSheet, refreshSheet} from './sheet.js';
import {attachToolbar} from './toolbar.js';

// One fetch of the patch at a time; a change meanwhile asks for one more.
let fetching = null;
let again = false;
let drawnOnce = false;

function refresh() {
    if (fetching) {
        again = true;
        return fetching;
    }
    fetching = (async () => {
        do {
            again = false;
            try {
                const patch = await api.fetchPatch();
                canvas.drawPatch(patch);
                showClasses(patch.classes, add);
                markFirstDraw();
                refreshSheet(canvas.hasModule);
            } catch (failure) {
                refuse(`cannot read the patch: ${failure.message}`);
            }
        } while (again);
        fetching = null;
    })();
    return fetching;
}

// The first draw is marked for the benchmarks (performance.getEntriesByName):
// "canvas-drawn" once it is in the page, "canvas-shown" after the frame that
// lays it out and paints it.
function markFirstDraw() {
    if (drawnOnce) return;
    drawnOnce = true;
    performance.mark('canvas-drawn');
    requestAnimationFrame(() => setTimeout(() => performance.mark('canvas-shown')));
}

// Sends an edit; a refusal is said on the page with the host's reason. The
// canvas shows the edit when its event comes back, as every other tab does.
async function send(request, done) {
    try {
        const reply = await request();
        if (done) say(done(reply));
        return reply;
    } catch (failure) {
        refuse(failure.message);
        await refresh();
        throw failure;
    }
}

// Says when the stream of events is refused or cut, and when it is back.
let streamLost = false;
function connectionChanged(state) {
    if (!state.open && state.reason) refuse(state.reason);
    if (state.open && streamLost) say('the stream of events is back');
    streamLost = !state.open && Boolean(state.reason);
}

// A patch event that names one module that the canvas has spares the refetch.
function patchChanged(data) {
    if (data.module && !fetching && canvas.replaceModule(data.module)) {
        refreshSheet(canvas.hasModule);
        return;
    }
    refresh();
}

function add(className, x, y) {
    send(() => api.edit({op: 'add', class: className, x, y}), (reply) => `added ${reply.name}`)
        .then((reply) => canvas.select('module', reply.name))
        .catch(() => {});
}

const gestureActions = {
    move(module, x, y) {
        // Drawn at its new place when the host's event comes; a refused
        // move puts it back.
        send(() => api.edit({op: 'move', module, x, y})).catch(() => {
            canvas.endMove();
            refresh();
        });
    },
    link(from, to) {
        const linked = () => `linked ${from} ${to}`;
        send(() => api.edit({op: 'link', from, to}), linked).catch(() => {});
    },
    remove(selection) {
        const operation = selection.kind === 'module' ?
            {op: 'remove', module: selection.key} :
            {op: 'unlink', from: selection.key.split(' ')[0], to: selection.key.split(' ')[1]};
        send(() => api.edit(operation), () => `removed ${selection.key}`)
            .then(() => canvas.select(null))
            .catch(() => {});
    },
    openSheet(name) { openSheet(name, sheetActions).catch((failure) => refuse(failure.message)); },
};

const sheetActions = {
    property: (module, name, value) =>
        send(() => api.edit({op: 'property', module, name, value}), () => `${module}.${name} = ${value}`),
    value: (module, value) =>
        send(() => api.edit({op: 'value', module, value}), () => `${module} sent ${value}`),
    refused: refuse,
};

const toolbarActions = {
    undo: () => send(api.undo, () => 'undone').catch(() => {}),
    redo: () => send(api.redo, () => 'redone').catch(() => {}),
    save: () => send(api.save, () => 'saved').catch(() => {}),
};

attachGestures(gestureActions);
attachToolbar(toolbarActions);
listen({
    patch: patchChanged,
    face: (data) => canvas.setFace(data.module, data.face),
    value: (data) => canvas.setValue(data.pin, data.value),
    log: (data) => appendLog(data.line),
    reconnected: refresh,
    connection: connectionChanged,
});
refresh();
