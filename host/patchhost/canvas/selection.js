// What is selected: modules and links, each by its key ("module NAME",
// "link FROM TO"). A click selects one thing, Shift-click adds or removes
// it, a band selects every module it touches and the links among them.
import {splitPin} from './model.js';

export const moduleItem = (name) => `module ${name}`;
export const linkItem = (words) => `link ${words}`;

export function itemParts(item) {
    const space = item.indexOf(' ');
    return {kind: item.slice(0, space), key: item.slice(space + 1)};
}

export function boxesTouch(a, b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

export class Selection {
    constructor() { this.items = new Set(); }

    has(item) { return this.items.has(item); }
    get size() { return this.items.size; }

    click(item, additive) {
        if (!additive) {
            this.items = new Set([item]);
        } else if (this.items.has(item)) {
            this.items.delete(item);
        } else {
            this.items.add(item);
        }
    }

    clear() { this.items = new Set(); }

    // Every module that the box (patch units) touches, and the links whose
    // both ends are among them; added to what is selected when additive.
    band(box, model, additive) {
        const chosen = additive ? new Set(this.items) : new Set();
        for (const module of model.modules.values()) {
            const frame = {left: module.x, top: module.y, right: module.x + module.width, bottom: module.y + module.height};
            if (boxesTouch(frame, box)) chosen.add(moduleItem(module.name));
        }
        for (const link of model.links.values()) {
            const ends = [link.from, link.to].map((pin) => moduleItem(splitPin(pin)[0]));
            if (ends.every((end) => chosen.has(end))) chosen.add(linkItem(link.key));
        }
        this.items = chosen;
    }

    all(model) {
        this.items = new Set([
            ...[...model.modules.keys()].map(moduleItem),
            ...[...model.links.keys()].map(linkItem),
        ]);
    }

    // What the patch no longer has goes.
    prune(model) {
        for (const item of [...this.items]) {
            const {kind, key} = itemParts(item);
            if (!(kind === 'module' ? model.modules.has(key) : model.links.has(key))) this.items.delete(item);
        }
    }

    modules() {
        return [...this.items].map(itemParts).filter((part) => part.kind === 'module').map((part) => part.key);
    }

    links() {
        return [...this.items].map(itemParts).filter((part) => part.kind === 'link').map((part) => part.key);
    }
}
