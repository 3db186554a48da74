// The patch as the page holds it, apart from the DOM: the modules by name,
// the links by their words "FROM.OUTPUT TO.INPUT", the notes by name, the last revision
// applied and whether the host has unsaved changes. A change event applies
// in place; one that does not follow the last applied says the page fell
// behind and must read the patch again.

export const linkKey = (link) => `${link.from} ${link.to}`;

export function splitPin(pin) {
    const dot = pin.lastIndexOf('.');
    return [pin.slice(0, dot), pin.slice(dot + 1)];
}

export class PatchModel {
    constructor() {
        this.modules = new Map();
        this.links = new Map();
        this.linksOfModule = new Map();
        this.notes = new Map();
        this.classes = [];
        this.plugins = [];
        this.revision = -1;
        this.unsaved = false;
    }

    // The whole patch as GET /api/patch gives it.
    load(patch) {
        this.modules = new Map(patch.modules.map((module) => [module.name, module]));
        this.links = new Map();
        this.linksOfModule = new Map();
        for (const link of patch.links) this.addLink(link);
        this.notes = new Map((patch.notes ?? []).map((note) => [note.name, note]));
        this.classes = patch.classes ?? [];
        this.plugins = patch.plugins ?? [];
        this.revision = patch.revision ?? 0;
        this.unsaved = Boolean(patch.unsaved);
    }

    // A change event: 'applied', 'stale' (the loaded patch has it already)
    // or 'behind' (one was missed: read the patch again).
    apply(change) {
        if (change.revision <= this.revision) return 'stale';
        if (change.revision !== this.revision + 1) return 'behind';
        for (const link of change.unlinked) this.removeLink(linkKey(link));
        for (const name of change.removed) this.modules.delete(name);
        for (const module of change.modules) this.modules.set(module.name, module);
        if (change.moved) this.moveBy(change.moved);
        for (const link of change.linked) this.addLink(link);
        for (const name of change.removedNotes ?? []) this.notes.delete(name);
        for (const note of change.notes ?? []) this.notes.set(note.name, note);
        // A change that loaded a plug-in names the classes it brought.
        if (change.plugins) this.plugins = change.plugins;
        if (change.classes) this.classes = change.classes;
        this.revision = change.revision;
        this.unsaved = change.unsaved;
        return 'applied';
    }

    // Modules moved by one offset, their pins with them; their faces, drawn
    // where they were, are read anew.
    moveBy({modules, dx, dy}) {
        const pinMoved = (pin) => ({...pin, x: pin.x + dx, y: pin.y + dy});
        for (const name of modules) {
            const module = this.modules.get(name);
            if (!module) continue;
            this.modules.set(name, {...module, face: undefined, x: module.x + dx, y: module.y + dy,
                                    inputs: module.inputs.map(pinMoved), outputs: module.outputs.map(pinMoved)});
        }
    }

    addLink(link) {
        const key = linkKey(link);
        this.links.set(key, {...link, key, value: link.value ?? ''});
        for (const end of [link.from, link.to]) {
            const [name] = splitPin(end);
            if (!this.linksOfModule.has(name)) this.linksOfModule.set(name, new Set());
            this.linksOfModule.get(name).add(key);
        }
    }

    removeLink(key) {
        const link = this.links.get(key);
        if (!link) return;
        this.links.delete(key);
        for (const end of [link.from, link.to]) this.linksOfModule.get(splitPin(end)[0])?.delete(key);
    }

    linksAt(name) {
        return [...(this.linksOfModule.get(name) ?? [])].map((key) => this.links.get(key)).filter(Boolean);
    }

    // The pin of the module by its name "MODULE.TAG" on the side.
    pin(key, side) {
        const [name, tag] = splitPin(key);
        const module = this.modules.get(name);
        return module?.[side === 'output' ? 'outputs' : 'inputs'].find((pin) => pin.tag === tag) ?? null;
    }

    // An output broadcast a value: the pin and its links take it. False
    // when the model has no such output.
    setValue(key, value) {
        const pin = this.pin(key, 'output');
        if (!pin) return false;
        pin.value = value;
        for (const link of this.linksAt(splitPin(key)[0])) if (link.from === key) link.value = value;
        return true;
    }

    setFace(name, face) {
        const module = this.modules.get(name);
        if (module) module.face = face;
        return Boolean(module);
    }

    // A face read after the patch, taken only by a module that has none:
    // one that a change brought since has its own, which is newer.
    takeFace(name, face) {
        const module = this.modules.get(name);
        if (!module || module.face !== undefined) return false;
        module.face = face;
        return true;
    }

    // An empty problem clears the module's.
    setProblem(name, problem) {
        const module = this.modules.get(name);
        if (!module) return false;
        if (problem) module.problem = problem;
        else delete module.problem;
        return true;
    }

    // The smallest box that holds every module, or null for an empty patch.
    bounds() {
        let box = null;
        for (const module of this.modules.values()) {
            const right = module.x + module.width;
            const bottom = module.y + module.height;
            box = box ? {
                left: Math.min(box.left, module.x),
                top: Math.min(box.top, module.y),
                right: Math.max(box.right, right),
                bottom: Math.max(box.bottom, bottom),
            } : {left: module.x, top: module.y, right, bottom};
        }
        return box;
    }
}
