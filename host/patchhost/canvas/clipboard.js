// Copy and paste as patch text: what is copied is the part of a patch file
// that makes the modules (with their place and settings) and the links
// among them, so that it pastes into another tab, another patch or a file,
// and text copied from a patch file pastes in.
import {splitPin} from './model.js';

export const pasteOffset = 20;  // a duplicate lands this far down and right

export function copyText(model, names) {
    const chosen = names.filter((name) => model.modules.has(name));
    const among = new Set(chosen);
    const lines = model.plugins.map((plugin) => `load ${plugin}`);
    for (const name of chosen) {
        const module = model.modules.get(name);
        const place = [module.x, module.y, module.width, module.height].map(Math.round).join(' ');
        lines.push(`module ${name} ${module.class} ${place}`);
        for (const setting of module.settings ?? []) lines.push(`  ${setting}`);
    }
    for (const link of model.links.values())
        if (among.has(splitPin(link.from)[0]) && among.has(splitPin(link.to)[0]))
            lines.push(`link ${link.from} ${link.to}`);
    return lines.length ? lines.join('\n') + '\n' : '';
}

// The modules and links of a patch text, and the plug-ins it loads; what is
// none of them (comments, other statements) is passed over.
export function parsePatchText(text) {
    const modules = [];
    const links = [];
    const loads = [];
    let current = null;
    for (const line of text.split(/\r?\n/)) {
        const trimmed = line.trim();
        if (!trimmed || trimmed.startsWith('#')) continue;
        if (/^\s/.test(line)) {
            if (current) current.settings.push(trimmed);
            continue;
        }
        const words = trimmed.split(/\s+/);
        current = null;
        if (words[0] === 'module' && words.length >= 3) {
            const place = words.slice(3, 7).map(Number);
            current = {name: words[1], class: words[2], settings: []};
            if (place.length >= 2 && place.every(Number.isFinite)) [current.x, current.y] = place;
            if (place.length === 4 && place.every(Number.isFinite)) [, , current.width, current.height] = place;
            modules.push(current);
        } else if (words[0] === 'link' && words.length === 3) {
            links.push({from: words[1], to: words[2]});
        } else if (words[0] === 'load' && words.length === 2) {
            loads.push(words[1]);
        }
    }
    return {modules, links, loads};
}

// The load operations that a paste needs first: when a class of its modules
// is not one the patch knows, the text's plug-ins that the patch does not
// load. The host loads only a plug-in of its own folders, and says so of
// another.
export function loadOperations(parsed, classes, plugins) {
    const known = new Set(classes);
    if (parsed.modules.every((module) => known.has(module.class))) return [];
    const loaded = new Set(plugins);
    return [...new Set(parsed.loads)].filter((plugin) => !loaded.has(plugin)).map((plugin) => ({op: 'load', plugin}));
}

// A name that none of taken has: the name itself, or its stem with the
// first free number.
export function uniqueName(name, taken) {
    if (!taken.has(name)) return name;
    const stem = name.replace(/\d+$/, '') || 'module';
    for (let n = 1; ; n += 1) if (!taken.has(`${stem}${n}`)) return `${stem}${n}`;
}

// The operations that paste the parsed text with its top left module at
// `at` (patch units), each name made unique among taken; the links go with
// their modules' new names. Links to modules outside the text are left out.
export function pasteOperations(parsed, taken, at) {
    const names = new Map();
    const used = new Set(taken);
    for (const module of parsed.modules) {
        const name = uniqueName(module.name, used);
        used.add(name);
        names.set(module.name, name);
    }
    const placed = parsed.modules.map((module, index) => ({x: module.x ?? index * pasteOffset, y: module.y ?? index * pasteOffset}));
    const left = Math.min(...placed.map((place) => place.x));
    const top = Math.min(...placed.map((place) => place.y));
    const operations = parsed.modules.map((module, index) => {
        const operation = {
            op: 'add', class: module.class, name: names.get(module.name),
            x: Math.round(at.x + placed[index].x - left), y: Math.round(at.y + placed[index].y - top),
            settings: module.settings,
        };
        if (module.width !== undefined) Object.assign(operation, {width: module.width, height: module.height});
        return operation;
    });
    for (const link of parsed.links) {
        const [from, output] = splitPin(link.from);
        const [to, input] = splitPin(link.to);
        if (!names.has(from) || !names.has(to)) continue;
        operations.push({op: 'link', from: `${names.get(from)}.${output}`, to: `${names.get(to)}.${input}`});
    }
    return {operations, names: [...names.values()]};
}
