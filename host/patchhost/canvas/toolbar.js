// The toolbar's buttons and their keys: undo (Ctrl+Z), redo (Ctrl+Shift+Z
// or Ctrl+Y), the history's list, save (Ctrl+S), fit to view; and the switch of the grid that
// moves snap to, and the one that shows the pins' and links' values. In a
// text field Ctrl+Z stays the field's.
const buttons = document.querySelectorAll('button[data-action]');
const snapSwitch = document.getElementById('snap');
const valuesSwitch = document.getElementById('show-values');

// actions: {undo(), redo(), history(), save(), fit()}
export function attachToolbar(actions) {
    valuesSwitch.addEventListener('change', () => {
        document.getElementById('canvas').classList.toggle('values-hidden', !valuesSwitch.checked);
    });
    for (const button of buttons) {
        button.addEventListener('click', () => actions[button.getAttribute('data-action')]());
    }
    document.addEventListener('keydown', (event) => {
        if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
        const key = event.key.toLowerCase();
        const inField = event.target.closest('input, textarea, select');
        if (key === 's') {
            event.preventDefault();
            actions.save();
        } else if (key === 'z' && !inField) {
            event.preventDefault();
            (event.shiftKey ? actions.redo : actions.undo)();
        } else if (key === 'y' && !inField) {
            event.preventDefault();
            actions.redo();
        }
    });
}

export const snapOn = () => snapSwitch.checked;
