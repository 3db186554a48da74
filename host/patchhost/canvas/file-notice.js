// The notice that another program changed the patch's file since the host
// read or last saved it. It offers to read the file again, which drops the
// canvas's unsaved edits, or to keep the canvas's version, which the next
// save of this tab then writes over the file.
const notice = document.getElementById('file-changed');
let changed = false;
let keptMine = false;

// actions: {reload()}
export function attachFileNotice(actions) {
    notice.querySelector('[data-file-action="reload"]').addEventListener('click', () => actions.reload());
    notice.querySelector('[data-file-action="keep"]').addEventListener('click', () => {
        keptMine = true;
        notice.hidden = true;
    });
}

// Whether the file is changed, as the host says: in the patch, in a "file"
// event, or in a refused save. Once it is not, a choice made is forgotten.
export function showFileChanged(state) {
    changed = Boolean(state);
    if (!changed) keptMine = false;
    notice.hidden = !changed || keptMine;
}

// Whether this tab's next save is to write over the other program's change.
export const overwriteChosen = () => changed && keptMine;
