// The list of every key and gesture that ? shows, made from key-table.js.
import {helpSections} from './key-table.js';

const panel = document.getElementById('key-help');

function section({title, lines}) {
    const heading = document.createElement('h2');
    heading.textContent = title;
    const list = document.createElement('dl');
    for (const [keys, does] of lines) {
        const term = document.createElement('dt');
        term.textContent = keys;
        const description = document.createElement('dd');
        description.textContent = does;
        list.append(term, description);
    }
    return [heading, list];
}

export function toggleKeyHelp() {
    if (!panel.childElementCount) panel.replaceChildren(...helpSections().flatMap(section));
    panel.hidden = !panel.hidden;
}

export function hideKeyHelp() {
    if (panel.hidden) return false;
    panel.hidden = true;
    return true;
}
