// Quick-add: a field at the pointer that searches the classes and the
// modules (quick-add-search.js); Enter, or a click, adds the chosen class
// there or shows the chosen module. Esc, or the focus leaving it, closes it.
import {nextChoice, quickAddMatches} from './quick-add-search.js';

const box = document.getElementById('quick-add');
const field = box.querySelector('[data-quick-add]');
const list = box.querySelector('ul');
const svg = document.getElementById('canvas');

let sources = null;  // {classes(), moduleNames(), add(className, x, y), show(name)}
let place = null;  // the patch point where a class is added
let matches = [];
let chosen = 0;

function showMatches() {
    matches = quickAddMatches(field.value, sources.classes(), sources.moduleNames());
    chosen = Math.min(chosen, Math.max(matches.length - 1, 0));
    list.replaceChildren(...matches.map((match, index) => {
        const item = document.createElement('li');
        item.textContent = match.kind === 'class' ? match.name : `${match.name} (module)`;
        item.setAttribute('role', 'option');
        if (index === chosen) item.setAttribute('aria-selected', 'true');
        item.addEventListener('mousedown', (event) => event.preventDefault());
        item.addEventListener('click', () => take(match));
        return item;
    }));
}

function take(match) {
    const at = place;
    close();
    svg.focus({preventScroll: true});
    if (match.kind === 'class') sources.add(match.name, Math.round(at.x), Math.round(at.y));
    else sources.show(match.name);
}

function close() { box.hidden = true; }

// Opens at the client point, for a class to go to the patch point, with
// the text typed so far.
export function openQuickAdd(text, client, patchPoint) {
    place = patchPoint;
    chosen = 0;
    field.value = text;
    box.hidden = false;
    const {width, height} = box.getBoundingClientRect();
    box.style.left = `${Math.max(0, Math.min(client.x, innerWidth - width - 4))}px`;
    box.style.top = `${Math.max(0, Math.min(client.y, innerHeight - height - 4))}px`;
    showMatches();
    field.focus();
}

export function attachQuickAdd(quickAddSources) {
    sources = quickAddSources;
    field.addEventListener('input', () => {
        chosen = 0;
        showMatches();
    });
    field.addEventListener('keydown', (event) => {
        if (event.key === 'Escape') {
            close();
            svg.focus({preventScroll: true});
        }
        else if (event.key === 'Enter' && matches[chosen]) take(matches[chosen]);
        else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
            chosen = nextChoice(chosen, matches.length, event.key);
            showMatches();
        } else return;
        event.preventDefault();
        event.stopPropagation();
    });
    box.addEventListener('focusout', (event) => {
        if (!box.contains(event.relatedTarget)) close();
    });
}
