// The operations of POST /api/edit that the gestures on a note make: a new
// note where the menu was opened, and a note moved, resized or given a new
// text; null for a gesture that changes nothing.
import {snapped} from './edits.js';

export const newNoteSize = {width: 160, height: 80};
export const leastNoteSize = {width: 40, height: 20};

export const addNoteOperation = (point) => ({
    op: 'addNote', x: Math.round(point.x), y: Math.round(point.y), ...newNoteSize, text: '',
});

export function moveNoteOperation(note, dx, dy, snap = false) {
    const x = snapped(note.x + dx, snap);
    const y = snapped(note.y + dy, snap);
    return x === note.x && y === note.y ? null : {op: 'setNote', note: note.name, x, y};
}

// Dragged by its corner: never smaller than leastNoteSize.
export function resizeNoteOperation(note, dx, dy, snap = false) {
    const width = Math.max(leastNoteSize.width, snapped(note.width + dx, snap));
    const height = Math.max(leastNoteSize.height, snapped(note.height + dy, snap));
    return width === note.width && height === note.height ? null : {op: 'setNote', note: note.name, width, height};
}

export const noteTextOperation = (note, text) => (text === note.text ? null : {op: 'setNote', note: note.name, text});

export const removeNoteOperation = (note) => ({op: 'removeNote', note: note.name});
