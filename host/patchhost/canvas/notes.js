// The notes on the canvas, under the modules: each a box of text, in patch
// units. A drag moves a note, a drag of its corner resizes it, a double
// click or Enter edits its text (Ctrl+Enter or a click elsewhere keeps it,
// Esc drops it), Delete removes it. A note stays where it was dropped until
// the host's change places it there; a refused edit puts it back.
import {moveNoteOperation, noteTextOperation, removeNoteOperation, resizeNoteOperation} from './note-edits.js';

const svgNamespace = 'http://www.w3.org/2000/svg';
const htmlNamespace = 'http://www.w3.org/1999/xhtml';
const scene = document.getElementById('view');
const layer = document.createElementNS(svgNamespace, 'g');
layer.id = 'notes';
scene.prepend(layer);

const gripSize = 10;  // the corner that resizes, in patch units

let model = null;
let actions = null;
let view = null;
let editing = null;  // {name, field} while a note's text is edited
let dragging = null;  // {note, node, resizing, start: {x, y}, dx, dy}
let editWhenDrawn = null;  // the name of a new note, to edit once it is drawn

function element(tag, attributes = {}, namespace = svgNamespace) {
    const node = document.createElementNS(namespace, tag);
    for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
    return node;
}

function noteElement(note) {
    const node = element('g', {'data-note': note.name, class: 'note', tabindex: '0', role: 'note',
                               'aria-label': `note: ${note.text}`});
    const place = {x: note.x, y: note.y, width: note.width, height: note.height};
    const box = element('foreignObject', place);
    const text = element('div', {class: 'note-text'}, htmlNamespace);
    text.textContent = note.text;
    box.append(text);
    node.append(element('rect', {class: 'note-box', ...place}), box,
                element('rect', {class: 'note-grip', x: note.x + note.width - gripSize, y: note.y + note.height - gripSize,
                                 width: gripSize, height: gripSize}));
    return node;
}

// Every note anew (a patch holds few), but not while one is edited or
// dragged: what is typed would be lost, and the drag's note. Each ends with
// a draw.
export function drawNotes() {
    if (editing || dragging) return;
    const focused = document.activeElement?.closest?.('[data-note]')?.dataset.note;
    layer.replaceChildren(...[...model.notes.values()].map(noteElement));
    if (focused) noteNode(focused)?.focus();
    if (editWhenDrawn && model.notes.has(editWhenDrawn)) {
        const name = editWhenDrawn;
        editWhenDrawn = null;
        startEditing(name);
    }
}

const noteNode = (name) => layer.querySelector(`[data-note="${CSS.escape(name)}"]`);

// The new note of the name opens for its text once the host's change brings it.
export function editNewNote(name) {
    editWhenDrawn = name;
    drawNotes();
}

function startEditing(name) {
    const node = noteNode(name);
    const note = model.notes.get(name);
    if (!node || !note || editing) return;
    const field = element('textarea', {class: 'note-editor', 'aria-label': 'The note\'s text'}, htmlNamespace);
    field.value = note.text;
    node.querySelector('.note-text').replaceWith(field);
    editing = {name, field};
    // The page's other keys (Ctrl+S) work in the field as in any field.
    field.addEventListener('keydown', (event) => {
        const ends = event.key === 'Escape' || (event.key === 'Enter' && (event.ctrlKey || event.metaKey));
        if (!ends) return;
        event.stopPropagation();
        event.preventDefault();
        stopEditing(event.key !== 'Escape');
    });
    field.addEventListener('blur', () => stopEditing(true));
    field.focus();
}

// Resolves to whether what was typed is kept (true too when there was nothing to keep).
function stopEditing(keep) {
    if (!editing) return Promise.resolve(true);
    const {name, field} = editing;
    editing = null;
    const note = model.notes.get(name);
    const operation = keep && note ? noteTextOperation(note, field.value) : null;
    drawNotes();
    noteNode(name)?.focus();
    if (!operation) return Promise.resolve(true);
    return actions.edit(operation, () => `text of ${name} changed`).then(() => true, () => {
        drawNotes();
        return false;
    });
}

// A save keeps the text of the note being edited first, as the sheet's fields.
export const keepEditedNote = () => stopEditing(true);

function pointerDown(event) {
    const node = event.target.closest('[data-note]');
    if (!node) return;
    event.stopPropagation();
    if (event.button !== 0 || event.target.closest('.note-editor')) return;
    const note = model.notes.get(node.dataset.note);
    if (!note) return;
    node.setPointerCapture(event.pointerId);
    dragging = {note, node, resizing: event.target.classList.contains('note-grip'),
                start: {x: event.clientX, y: event.clientY}, dx: 0, dy: 0};
}

// The note shown moved by dx, dy, or resized by them.
function showDragged(note, node, resizing, dx, dy) {
    if (!resizing) {
        node.setAttribute('transform', `translate(${dx} ${dy})`);
        return;
    }
    const width = Math.max(1, note.width + dx);
    const height = Math.max(1, note.height + dy);
    for (const box of node.querySelectorAll('.note-box, foreignObject')) {
        box.setAttribute('width', width);
        box.setAttribute('height', height);
    }
    const grip = node.querySelector('.note-grip');
    grip.setAttribute('x', note.x + width - gripSize);
    grip.setAttribute('y', note.y + height - gripSize);
}

function pointerMove(event) {
    if (!dragging) return;
    event.stopPropagation();
    dragging.dx = (event.clientX - dragging.start.x) / view.zoom();
    dragging.dy = (event.clientY - dragging.start.y) / view.zoom();
    showDragged(dragging.note, dragging.node, dragging.resizing, dragging.dx, dragging.dy);
}

function pointerUp(event) {
    if (!dragging) return;
    event.stopPropagation();
    const {note, node, resizing, dx, dy} = dragging;
    dragging = null;
    const operation = resizing ? resizeNoteOperation(note, dx, dy, actions.snap()) :
        moveNoteOperation(note, dx, dy, actions.snap());
    node.focus();
    // A click: the note stays as it is, the same node, so that a second
    // click makes a double click on it.
    if (!operation) {
        showDragged(note, node, resizing, 0, 0);
        return;
    }
    actions.edit(operation, () => `${resizing ? 'resized' : 'moved'} ${note.name}`).catch(drawNotes);
}

function keyDown(event) {
    const node = event.target.closest?.('[data-note]');
    if (!node || editing) return;
    const note = model.notes.get(node.dataset.note);
    if (!note) return;
    if (event.key === 'Delete' || event.key === 'Backspace') {
        actions.edit(removeNoteOperation(note), () => `removed ${note.name}`).catch(() => {});
    } else if (event.key === 'Enter') {
        startEditing(note.name);
    } else {
        return;
    }
    event.preventDefault();
    event.stopPropagation();
}

// actions: {edit(operation, done) -> Promise, snap() -> whether to snap to the grid}
export function attachNotes(patchModel, noteActions, patchView) {
    model = patchModel;
    actions = noteActions;
    view = patchView;
    layer.addEventListener('pointerdown', pointerDown);
    layer.addEventListener('pointermove', pointerMove);
    layer.addEventListener('pointerup', pointerUp);
    layer.addEventListener('pointercancel', () => {
        dragging = null;
        drawNotes();
    });
    // The canvas's own double click and keys are not a note's.
    layer.addEventListener('dblclick', (event) => {
        const node = event.target.closest('[data-note]');
        if (!node || event.target.closest('.note-editor')) return;
        event.stopPropagation();
        startEditing(node.dataset.note);
    });
    layer.addEventListener('keydown', keyDown);
    // The canvas keeps the focus where it is on a press; a press in the
    // note's field places the caret.
    layer.addEventListener('mousedown', (event) => {
        if (event.target.closest('.note-editor')) event.stopPropagation();
    });
}
