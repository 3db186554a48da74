// The mark of unsaved changes, as the host's history says: data-dirty on
// the toolbar and a star in the title while the patch differs from its
// file; closing or reloading the tab then asks first.
const toolbar = document.getElementById('toolbar');
const baseTitle = document.title;
let unsaved = false;

export function showUnsaved(state) {
    unsaved = Boolean(state);
    toolbar.toggleAttribute('data-dirty', unsaved);
    document.title = unsaved ? `* ${baseTitle}` : baseTitle;
}

window.addEventListener('beforeunload', (event) => {
    if (!unsaved) return;
    event.preventDefault();
    event.returnValue = '';
});
