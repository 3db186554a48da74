// The operations of POST /api/edit that the page's gestures make: many
// modules moved, removed or pasted at once go as one group, which the
// host keeps as one step of its history.
import {splitPin} from './model.js';

export const gridSize = 10;

export function oneStep(operations) {
    if (operations.length === 0) return null;
    return operations.length === 1 ? operations[0] : {op: 'group', edits: operations};
}

export const snapped = (value, snap) => (snap ? Math.round(value / gridSize) * gridSize : Math.round(value));

// The modules moved by dx, dy: one operation naming them all, which stays
// small however many there are; with snap one for each, as each lands on
// the grid from a place of its own.
export function moveOperations(model, names, dx, dy, snap = false) {
    if (!snap) {
        const present = names.filter((name) => model.modules.has(name));
        const [x, y] = [Math.round(dx), Math.round(dy)];
        return present.length && (x || y) ? [{op: 'move', modules: present, dx: x, dy: y}] : [];
    }
    const operations = [];
    for (const name of names) {
        const module = model.modules.get(name);
        if (!module) continue;
        const x = snapped(module.x + dx, snap);
        const y = snapped(module.y + dy, snap);
        if (x !== module.x || y !== module.y) operations.push({op: 'move', module: name, x, y});
    }
    return operations;
}

// The modules that the move operations name.
export const movedModules = (operations) => operations.flatMap((operation) => operation.modules ?? [operation.module]);

// The modules go with their links; a selected link between modules that
// stay is taken away by itself.
export function deleteOperations(model, modules, links) {
    const going = new Set(modules);
    const operations = [];
    for (const key of links) {
        const link = model.links.get(key);
        if (!link || going.has(splitPin(link.from)[0]) || going.has(splitPin(link.to)[0])) continue;
        operations.push({op: 'unlink', from: link.from, to: link.to});
    }
    for (const name of modules) if (model.modules.has(name)) operations.push({op: 'remove', module: name});
    return operations;
}

// A link's end moved from one input to another (or dropped: to is null).
export function relinkOperations(link, to) {
    const operations = [{op: 'unlink', from: link.from, to: link.to}];
    if (to) operations.push({op: 'link', from: link.from, to});
    return operations;
}

// The link that L makes between two selected modules: the first output of
// from whose kind an open input of to takes, to the first such input; null
// when there is none.
export function keyLink(model, fromName, toName) {
    const from = model.modules.get(fromName);
    const to = model.modules.get(toName);
    if (!from || !to) return null;
    for (const output of from.outputs.filter((pin) => pin.square)) {
        const key = `${fromName}.${output.tag}`;
        const input = to.inputs.find((pin) => pin.square && pin.kind === output.kind && pin.open !== false &&
                                              !model.links.has(`${key} ${toName}.${pin.tag}`));
        if (input) return {from: key, to: `${toName}.${input.tag}`};
    }
    return null;
}
