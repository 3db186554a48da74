// The faces of the modules drawn, for a page that read the patch without
// them: read from the host a box at a time, one request at a time, the box
// about the drawn modules that lack a face grown by half a screen, so that
// a pan finds the next ones there already. A module drawn before its face
// comes shows a plain frame meanwhile. Faces drawn before a change that
// the page has applied are not taken: it asks again.
import {fetchFaces} from './api.js';

let model = null;
let shown = null;
let asking = false;
let wanted = null;

// faceCame(name): a module's face has come into the model.
export function attachFaces(patchModel, faceCame) {
    model = patchModel;
    shown = faceCame;
}

export function wantFaces(box) {
    wanted = box;
    if (!asking) askForWanted();
}

async function askForWanted() {
    asking = true;
    while (wanted) {
        const box = wanted;
        wanted = null;
        try {
            const reply = await fetchFaces(box);
            // A change since the faces were drawn may have moved some of them.
            if (reply.revision < model.revision) {
                wanted ??= box;
                continue;
            }
            for (const [name, face] of Object.entries(reply.faces)) if (model.takeFace(name, face)) shown(name);
        } catch {
            // The next draw asks again; a host that is gone is said by the stream.
        }
    }
    asking = false;
}
