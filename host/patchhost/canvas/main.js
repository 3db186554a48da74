// The canvas page: reads the patch into its model, draws it, keeps it in
// step with the host's events (each change applied in place; the whole
// patch read again only when the page fell behind or was cut off), and ties
// the pointer, the keys, quick-add, the palette, the sheet, the toolbar and
// the log to the host's API.
import {takeToken} from './access.js';
import * as api from './api.js';
import {alignOperations, alignWays, boxAround, spreadOperations} from './arrange.js';
import {copyText, loadOperations, parsePatchText, pasteOffset, pasteOperations} from './clipboard.js';
import {attachClipboard} from './clipboard-events.js';
import {connectionLost, showConnection} from './connection.js';
import {openMenu} from './context-menu.js';
import {deleteOperations, gridSize, keyLink, moveOperations, movedModules, oneStep, relinkOperations} from './edits.js';
import {listen} from './events.js';
import {attachFileNotice, overwriteChosen, showFileChanged} from './file-notice.js';
import {attachHistory, refreshHistory, toggleHistory} from './history.js';
import {replayNotice} from './history-list.js';
import {appendLog, clearLog} from './log.js';
import {menuEntries, menuKind} from './menu-entries.js';
import {attachMinimap, minimapPatchChanged} from './minimap.js';
import {PatchModel} from './model.js';
import {PatchReading} from './patch-reading.js';
import {refuse, say} from './notice.js';
import {attachPalette, showClasses} from './palette.js';
import {askSubpatchName} from './subpatch-maker.js';
import {attachSubpatchView} from './subpatch-navigation.js';
import {hideKeyHelp, toggleKeyHelp} from './key-help.js';
import {attachKeys, nudgeFarStep, nudgeStep} from './keys.js';
import {addNoteOperation} from './note-edits.js';
import {attachNotes, drawNotes, editNewNote, keepEditedNote} from './notes.js';
import {attachPointer} from './pointer.js';
import {PointerState} from './pointer-state.js';
import {attachQuickAdd, openQuickAdd} from './quick-add.js';
import * as scene from './scene.js';
import {Selection, linkItem, moduleItem} from './selection.js';
import {applyPending, closeSheet, openSheet, refreshSheet} from './sheet.js';
import {StreamNotices} from './stream-notices.js';
import {attachToolbar, snapOn} from './toolbar.js';
import {showUnsaved} from './unsaved.js';
import {View} from './view.js';

const model = new PatchModel();
const selection = new Selection();
const canvas = document.getElementById('canvas');
const view = new View(canvas, document.getElementById('view'));
scene.attach(model, selection, view);
attachMinimap(model, view);
attachPalette(view);

const reading = new PatchReading(model, {
    fetchPatch: async () => {
        const patch = await api.fetchPatch();
        patchShown(patch);
        return patch;
    },
    loaded: afterLoad,
    // An instance that went while it was shown: the patch around it is read.
    failed: (failure) => (instanceGone(failure) ? refresh() : refuse(`cannot read the patch: ${failure.message}`)),
});
const refresh = () => reading.refresh();

function afterLoad(patch, first) {
    showFileChanged(patch.fileChanged);
    selection.prune(model);
    view.setPatchBox(model.bounds());
    if (first) view.fit(model.bounds());
    scene.redrawAll();
    drawNotes();
    minimapPatchChanged();
    showClasses(model.classes, add);
    showUnsaved(model.unsaved);
    if (first) markFirstDraw();
    refreshSheet((name) => model.modules.has(name));
}

// The first draw is marked for the benchmarks (performance.getEntriesByName):
// "canvas-drawn" once it is in the page, "canvas-shown" after the frame that
// lays it out and paints it.
function markFirstDraw() {
    performance.mark('canvas-drawn');
    requestAnimationFrame(() => setTimeout(() => performance.mark('canvas-shown')));
}

function changed(change) {
    // A change told is of the outer patch: the instance's is read again.
    if (showsInstance()) {
        model.unsaved = change.unsaved;
        refresh();
        return;
    }
    if (reading.changed(change) !== 'applied') return;
    selection.prune(model);
    scene.changed(change);
    if (change.notes) drawNotes();
    minimapPatchChanged();
    if (change.classes) showClasses(model.classes, add);
    view.setPatchBox(model.bounds());
    showUnsaved(model.unsaved);
    refreshSheet((name) => model.modules.has(name));
    refreshHistory().catch(() => {});
}

// Sends a request; a refusal is said on the page with the host's reason. The
// canvas shows an edit when its change comes back, as every other tab does.
async function send(request, done) {
    try {
        const reply = await request();
        if (done) say(done(reply));
        return reply;
    } catch (failure) {
        refuse(connectionLost() ? `the host is not reachable: ${failure.message}` : failure.message);
        throw failure;
    }
}

const edit = (operation, done) => send(() => api.edit(operation), done);

function editAll(operations, done) {
    const step = oneStep(operations);
    return step ? edit(step, done) : Promise.resolve(null);
}

const streamNotices = new StreamNotices({show: showConnection, refuse, say});

function add(className, x, y) {
    edit({op: 'add', class: className, x, y}, (reply) => `added ${reply.name}`)
        .then((reply) => select([moduleItem(reply.name)]))
        .catch(() => {});
}

function select(items) {
    selection.items = new Set(items);
    scene.selectionChanged();
}

// The modules stay where they were dropped until the host's change moves
// them there; a refused move puts them back.
function move(names, dx, dy) {
    const operations = moveOperations(model, names, dx, dy, snapOn());
    const moving = new Set(movedModules(operations));
    scene.displace(names.filter((name) => !moving.has(name)), null, null);
    editAll(operations).catch(() => scene.displace([...moving], null, null));
}

function removeSelection(done = (count) => `removed ${count}`) {
    const operations = deleteOperations(model, selection.modules(), selection.links());
    const count = operations.length === 1 ? (operations[0].module ?? `${operations[0].from} ${operations[0].to}`) :
        `${operations.length} items`;
    return editAll(operations, () => done(count)).then(() => select([])).catch(() => {});
}

// What a copy puts in the clipboard: the selected modules as patch text.
function copiedText() {
    const names = selection.modules();
    return names.length ? copyText(model, names) : '';
}

const copiedCount = () => {
    const names = selection.modules();
    return names.length === 1 ? names[0] : `${names.length} modules`;
};

function pasteText(text, at) {
    const parsed = parsePatchText(text);
    if (!parsed.modules.length) {
        refuse('nothing to paste: the clipboard holds no module');
        return;
    }
    const {operations, names} = pasteOperations(parsed, new Set(model.modules.keys()), at);
    operations.unshift(...loadOperations(parsed, model.classes, model.plugins));
    editAll(operations, () => `pasted ${names.length === 1 ? names[0] : `${names.length} modules`}`)
        .then(() => select(names.map(moduleItem)))
        .catch(() => {});
}

function duplicate() {
    const names = selection.modules();
    if (!names.length) return;
    const first = model.modules.get(names[0]);
    pasteText(copyText(model, names), {x: first.x + pasteOffset, y: first.y + pasteOffset});
}

// L: the first selected module's output to the second's input.
function linkSelected() {
    const names = selection.modules();
    if (names.length !== 2) {
        refuse('L links two selected modules: the first chosen to the second');
        return;
    }
    const made = keyLink(model, names[0], names[1]);
    if (!made) {
        refuse(`${names[1]} has no open input that an output of ${names[0]} fits`);
        return;
    }
    edit({op: 'link', ...made}, () => `linked ${made.from} ${made.to}`).catch(() => {});
}

// Quick-add opens at the given point, or where the pointer is over the
// canvas, or in the middle of the view; a class goes there.
function quickAdd(text, client = pointer.lastClient) {
    const at = client ?? view.clientPoint(view.middle());
    openQuickAdd(text, at, view.patchPoint(at.x, at.y));
}

// A module found is selected and shown in the middle of the view, at
// zoom 1, where its face is drawn whatever the zoom was.
function showModule(name) {
    const module = model.modules.get(name);
    if (!module) return;
    view.fit(boxAround([module]));
    select([moduleItem(name)]);
    say(`found ${name}`);
}

attachQuickAdd({
    classes: () => model.classes,
    moduleNames: () => [...model.modules.keys()],
    add,
    show: showModule,
});

const selectedModules = () => selection.modules().map((name) => model.modules.get(name)).filter(Boolean);

function selectAll() {
    selection.all(model);
    scene.selectionChanged();
}

const fit = () => view.fit(model.bounds());

function zoomToSelection() {
    const box = boxAround(selectedModules());
    if (box) view.fit(box);
    else refuse('Z zooms to the selected modules: none is selected');
}

// Align and spread go as one step; modules there already stay.
function arrange(operations, done) {
    editAll(operations, () => `${done}: ${operations.length === 1 ? operations[0].module : `${operations.length} modules`}`)
        .catch(() => {});
}

// A new note at the point, its text edited at once.
function addNote(client) {
    edit(addNoteOperation(view.patchPoint(client.x, client.y)), (reply) => `added ${reply.name}`)
        .then((reply) => editNewNote(reply.name))
        .catch(() => {});
}

attachNotes(model, {edit, snap: snapOn}, view);

const menuOperations = {
    'open sheet': () => showSheet(selection.modules()[0], true),
    duplicate,
    copy: () => document.execCommand('copy'),
    cut: () => document.execCommand('cut'),
    delete: () => removeSelection(),
    'zoom to selection': zoomToSelection,
    'make subpatch': (client) => askSubpatchName(client, selection.modules(),
                                                 {edit, selected: (name) => select([moduleItem(name)])}),
    link: linkSelected,
    'add module': (client) => quickAdd('', client),
    'add note': addNote,
    'select all': selectAll,
    fit,
    'spread horizontally': () => arrange(spreadOperations(selectedModules(), 'x'), 'spread'),
    'spread vertically': () => arrange(spreadOperations(selectedModules(), 'y'), 'spread'),
    ...Object.fromEntries(alignWays.map((way) => [`align ${way}`,
                                                  () => arrange(alignOperations(selectedModules(), way), `aligned ${way}`)])),
};

// The menu is of what was pressed, selected first unless it is selected already.
function contextMenu(target, client) {
    const item = target.kind === 'module' ? moduleItem(target.name) : target.kind === 'link' ? linkItem(target.key) : null;
    if (item && !selection.has(item)) select([item]);
    const modules = selection.modules();
    const kind = menuKind(target, modules);
    openMenu(kind, menuEntries(kind, modules.length), client, (name) => menuOperations[name](client));
}

const sheetActions = {
    property: (module, name, value) => edit({op: 'property', module, name, value}, () => `${module}.${name} = ${value}`),
    value: (module, value) => edit({op: 'value', module, value}, () => `${module} sent ${value}`),
    rename: (module, name) => edit({op: 'rename', module, name}, () => `renamed ${module} to ${name}`)
        .then(() => showSheet(name)),
    refused: refuse,
};

// Opened from the keyboard, the sheet takes the focus to its first field.
function showSheet(name, focus = false) {
    openSheet(name, sheetActions)
        .then(() => focus && document.querySelector('#sheet-panel input, #sheet-panel select')?.focus())
        .catch((failure) => refuse(failure.message));
}

const {patchShown, instanceGone, showsInstance, openModule} = attachSubpatchView({
    refresh: () => {
        select([]);
        return refresh().then(fit);
    },
    openSheet: showSheet,
    refused: refuse,
    unsaved: () => model.unsaved,
});

// Esc in the sheet closes it (a field being edited is left as it was) and
// gives the focus back to its module.
document.getElementById('sheet-panel').addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    const name = event.currentTarget.querySelector('[data-sheet]')?.dataset.sheet ?? '';
    closeSheet();
    (document.querySelector(`[data-module="${CSS.escape(name)}"]`) ?? document.getElementById('canvas')).focus();
});

const pointer = new PointerState({model, scene, view, canvas}, {
    movedWith: (name) => (selection.has(moduleItem(name)) ? selection.modules() : [name]),
    move,
    link: ({from, to}) => edit({op: 'link', from, to}, () => `linked ${from} ${to}`).catch(() => {}),
    relink: ({link, to}) => editAll(relinkOperations(link, to), () => (to ? `linked ${link.from} ${to}` : `removed ${link.key}`))
        .catch(() => {}),
    select: ({item, additive}) => {
        selection.click(item, additive);
        scene.selectionChanged();
    },
    clear: () => select([]),
    band: ({box, additive}) => {
        selection.band(box, model, additive);
        scene.selectionChanged();
    },
    openSheet: showSheet,
    open: (name) => openModule(name),
    quickAdd,
    contextMenu,
});
attachPointer(pointer);

attachKeys({
    remove: () => removeSelection(),
    escape: () => {
        if (!pointer.cancelGesture() && !hideKeyHelp()) select([]);
    },
    selectAll,
    nudge: (dx, dy, far) => {
        const names = selection.modules();
        const step = snapOn() ? gridSize : far ? nudgeFarStep : nudgeStep;
        if (names.length) move(names, dx * step, dy * step);
    },
    duplicate,
    link: linkSelected,
    fit,
    zoomToSelection,
    zoom: (factor) => view.zoomAtMiddle(factor),
    focused: (item) => select([item]),
    openSheet: (name) => showSheet(name, true),
    modulesSelected: () => selection.modules().length > 0,
    help: toggleKeyHelp,
    quickAdd,
});

attachClipboard({
    copiedText,
    copied: () => say(`copied ${copiedCount()}`),
    cut: () => removeSelection((count) => `cut ${count}`),
    paste: (text) => pasteText(text, pointer.lastPoint ?? view.middle()),
});

// A save applies the fields being edited first (a note's text among them);
// one refused stops it. One refused because another program changed the
// file offers the choice.
async function save() {
    if (!(await applyPending()) || !(await keepEditedNote())) return;
    send(() => api.save(overwriteChosen()), () => 'saved').catch((failure) => {
        if (failure.reply?.fileChanged) showFileChanged(true);
    });
}

attachFileNotice({reload: () => send(api.reload, () => 'read again from the file').catch(() => {})});

attachToolbar({
    undo: () => send(api.undo, replayNotice).catch(() => {}),
    redo: () => send(api.redo, replayNotice).catch(() => {}),
    history: toggleHistory,
    save,
    fit,
});

attachHistory({
    fetchSteps: api.fetchHistory,
    goTo: (done) => send(() => api.goToStep(done), replayNotice).catch(() => {}),
});

// The stream and the patch need the cookie that the address's token gives.
await takeToken();
listen({
    patch: refresh,
    change: changed,
    unsaved: (data) => {
        model.unsaved = data.unsaved;
        showUnsaved(data.unsaved);
    },
    file: (data) => showFileChanged(data.changed),
    face: (data) => {
        if (model.setFace(data.module, data.face)) scene.faceChanged(data.module);
    },
    problem: (data) => {
        if (model.setProblem(data.module, data.problem)) scene.problemChanged(data.module);
    },
    value: (data) => {
        if (model.setValue(data.pin, data.value)) scene.valueChanged(data.pin, data.value);
    },
    log: (data) => appendLog(data.line),
    connection: (state) => streamNotices.changed(state),
    reconnected: () => {
        clearLog();
        refresh();
    },
});
refresh();
