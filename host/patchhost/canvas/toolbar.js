// Undo, redo and save: the toolbar's buttons and their keys (Ctrl+Z,
// Ctrl+Shift+Z or Ctrl+Y, Ctrl+S). In a text field Ctrl+Z stays the field's.
const buttons = document.querySelectorAll('[data-action]');

// actions: {undo(), redo(), save()}
export function attachToolbar(actions) {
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
