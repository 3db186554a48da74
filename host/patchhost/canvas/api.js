// The host's JSON API. Every call resolves to the reply's body; a refusal
// (a 4xx or 5xx with {"error": ...}) rejects with an Error carrying that
// message, so that the page can say why.

async function call(method, path, body) {
    const options = {method, headers: {}};
    if (body !== undefined) {
        options.headers['Content-Type'] = 'application/json';
        options.body = JSON.stringify(body);
    }
    const reply = await fetch(path, options);
    const text = await reply.text();
    let data = {};
    try {
        data = text ? JSON.parse(text) : {};
    } catch {
        data = {error: text};
    }
    if (!reply.ok) {
        // The whole reply goes along: a refused save says fileChanged.
        throw Object.assign(new Error(data.error || `${reply.status} ${reply.statusText}`), {reply: data});
    }
    return data;
}

import {insideOperation, outsideReply, patchQuery} from './subpatch-view.js';

// The patch without its faces, which are read for the part in view
// (fetchFaces): a patch of many modules is shown sooner. The page makes each
// pin's element from the table of pins: the faces need not hold them.
// Inside an instance, the patch of that instance and edits of its file
// (subpatch-view.js).
export const fetchPatch = (inside) => call('GET', `/api/patch?${patchQuery(inside)}`);
export const fetchFaces = ({left, top, right, bottom}) =>
    call('GET', `/api/faces?left=${left}&top=${top}&right=${right}&bottom=${bottom}`);
export const fetchSheet = (module) => call('GET', `/api/modules/${encodeURIComponent(module)}/sheet`);
export const edit = (operation) => call('POST', '/api/edit', insideOperation(operation)).then(outsideReply);
export const undo = () => call('POST', '/api/undo');
export const redo = () => call('POST', '/api/redo');
export const save = (overwrite) => call('POST', '/api/save', overwrite ? {overwrite: true} : undefined);
export const reload = () => call('POST', '/api/reload');
export const fetchHistory = () => call('GET', '/api/history');
export const goToStep = (done) => call('POST', '/api/history', {done});
// A move of many modules by one offset comes named by them and the offset.
export const eventsUrl = '/api/events?moves=offset';
