// Which patch the canvas shows: the outer patch, or the patch that an
// instance of a patch file runs, opened by a double click, and one inside
// that, and so on. The instances opened are kept by their names from
// outside ("f1", then "f1/inner"), outermost first. Inside one, the page
// reads that instance's patch (its modules named "f1/pr", with that
// instance's values) and its edits go to the patch file of its class, named
// as in that file.

let opened = [];
// The class of each instance opened, as its patch said.
const classes = new Map();

// The name of the instance shown, '' for the outer patch.
export const insideName = () => opened.at(-1) ?? '';

export const openedInstances = () => [...opened];

export function openInstance(name) {
    opened.push(name);
}

// A patch read: inside an instance it names its class.
export function patchRead(patch) {
    if (patch.inside) classes.set(patch.inside, patch.class);
}

export const classOfOpened = (name) => classes.get(name) ?? '';

// Back to the step of the trail: 0 is the outer patch.
export function backTo(step) {
    opened = opened.slice(0, step);
}

// The query of GET /api/patch for the patch shown. The faces come with the
// patch inside an instance, since /api/faces draws the outer patch's.
export function patchQuery(inside = insideName()) {
    return inside ? `faces=bare&inside=${encodeURIComponent(inside)}` : 'faces=none';
}

// The name of a module shown inside, as the patch file names it.
function fileName(name, prefix) {
    return typeof name === 'string' && name.startsWith(prefix) ? name.slice(prefix.length) : name;
}

function inFile(operation, prefix) {
    const named = {...operation};
    for (const key of ['module', 'from', 'to', 'name']) if (key in named) named[key] = fileName(named[key], prefix);
    if (Array.isArray(named.modules)) named.modules = named.modules.map((name) => fileName(name, prefix));
    if (Array.isArray(named.edits)) named.edits = named.edits.map((edit) => inFile(edit, prefix));
    return named;
}

// The operation of POST /api/edit for an edit made on the patch shown.
export function insideOperation(operation, inside = insideName()) {
    return inside ? {...inFile(operation, `${inside}/`), inside} : operation;
}

// A reply that names a module made inside names it from outside, as the
// page's model does.
export function outsideReply(reply, inside = insideName()) {
    return inside && typeof reply.name === 'string' ? {...reply, name: `${inside}/${reply.name}`} : reply;
}
