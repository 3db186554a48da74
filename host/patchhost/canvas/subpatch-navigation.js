// Going into the instances of patch files and back out: a module opened
// (a double click) that is an instance shows its patch, any other its
// sheet; the breadcrumb goes back; an instance that went away while shown
// (an undo of its add, a reload) gives way to the patch about it.
import * as api from './api.js';
import {showBreadcrumb} from './breadcrumb.js';
import {backTo, insideName, openInstance, openedInstances, patchRead} from './subpatch-view.js';

// actions: refresh() reads the patch shown again and fits it to the view,
// openSheet(name), refused(text), unsaved(): whether the host has unsaved
// edits, which an instance's patch does not say.
export function attachSubpatchView(actions) {
    const back = (step) => {
        backTo(step);
        actions.refresh();
    };

    // Only an instance has a patch to show: for any other module (or a host
    // that does not answer, which the sheet then says) the sheet opens. The
    // patch shown stays as it is until the answer: a read meanwhile reads it.
    async function openModule(name) {
        try {
            await api.fetchPatch(name);
        } catch {
            actions.openSheet(name);
            return;
        }
        openInstance(name);
        await actions.refresh();
    }

    function patchShown(patch) {
        if (patch.inside) patch.unsaved ??= actions.unsaved();
        patchRead(patch);
        showBreadcrumb(back);
    }

    // A failed read of an instance's patch steps out, and the read is tried again.
    function instanceGone(failure) {
        const gone = insideName();
        if (!gone) return false;
        backTo(openedInstances().length - 1);
        actions.refused(`${gone} is no longer there: ${failure.message}`);
        return true;
    }

    return {patchShown, instanceGone, showsInstance: () => insideName() !== '', openModule};
}
