// What the gestures on a note send, and how the page's model follows the notes of the host's changes.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {PatchModel} from '../../canvas/model.js';
import {addNoteOperation, moveNoteOperation, noteTextOperation, removeNoteOperation,
        resizeNoteOperation} from '../../canvas/note-edits.js';

const note = {name: 'note1', x: 100, y: 50, width: 160, height: 80, text: 'read me'};

const gestures = [
    {name: 'a new note goes where the menu was opened, in whole units, empty',
     operation: () => addNoteOperation({x: 10.4, y: -3.6}),
     expected: {op: 'addNote', x: 10, y: -4, width: 160, height: 80, text: ''}},
    {name: 'a move gives the new place in whole units', operation: () => moveNoteOperation(note, 12.6, -0.2),
     expected: {op: 'setNote', note: 'note1', x: 113, y: 50}},
    {name: 'a move with snap lands on the grid', operation: () => moveNoteOperation(note, 7, 3, true),
     expected: {op: 'setNote', note: 'note1', x: 110, y: 50}},
    {name: 'a move of under half a unit is none', operation: () => moveNoteOperation(note, 0.3, -0.4),
     expected: null},
    {name: 'a resize gives the new size', operation: () => resizeNoteOperation(note, 40, 20),
     expected: {op: 'setNote', note: 'note1', width: 200, height: 100}},
    {name: 'a resize stops at the least size', operation: () => resizeNoteOperation(note, -500, -500),
     expected: {op: 'setNote', note: 'note1', width: 40, height: 20}},
    {name: 'a resize that changes nothing is none', operation: () => resizeNoteOperation(note, 0.2, 0),
     expected: null},
    {name: 'a new text is sent as it was typed', operation: () => noteTextOperation(note, 'two\nlines'),
     expected: {op: 'setNote', note: 'note1', text: 'two\nlines'}},
    {name: 'the same text is none', operation: () => noteTextOperation(note, 'read me'), expected: null},
    {name: 'a removal names the note', operation: () => removeNoteOperation(note),
     expected: {op: 'removeNote', note: 'note1'}},
];

for (const each of gestures) test(each.name, () => assert.deepEqual(each.operation(), each.expected));

test('the model takes the notes of the patch and of each change, and drops those removed', () => {
    const model = new PatchModel();
    model.load({modules: [], links: [], notes: [note], revision: 3});
    assert.deepEqual([...model.notes.keys()], ['note1']);
    const moved = {...note, x: 0};
    const added = {...note, name: 'note2'};
    assert.equal(model.apply({revision: 4, modules: [], removed: [], linked: [], unlinked: [],
                              notes: [moved, added], removedNotes: []}), 'applied');
    assert.deepEqual(model.notes.get('note1'), moved);
    assert.equal(model.apply({revision: 5, modules: [], removed: [], linked: [], unlinked: [],
                              notes: [], removedNotes: ['note1']}), 'applied');
    assert.deepEqual([...model.notes.keys()], ['note2']);
    model.load({modules: [], links: []});
    assert.equal(model.notes.size, 0, 'a patch without notes has none');
});
