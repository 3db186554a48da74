// The history's list, opened and closed from the toolbar: one entry per step
// with its label, the current one marked and those undone dimmed; a click
// on an entry takes the patch to the state just after that step. Read anew
// whenever the patch changes while it is open.
import {historyEntries} from './history-list.js';

const panel = document.getElementById('history-panel');
const list = panel.querySelector('[data-history]');
let actions = null;

// given: {fetchSteps(): the steps of GET /api/history, goTo(done)}
export function attachHistory(given) {
    actions = given;
    list.addEventListener('click', (event) => {
        const entry = event.target.closest('[data-history-step]');
        if (entry) actions.goTo(Number(entry.dataset.historyStep));
    });
}

export function toggleHistory() {
    panel.hidden = !panel.hidden;
    refreshHistory();
}

export async function refreshHistory() {
    if (panel.hidden) return;
    const {steps} = await actions.fetchSteps();
    list.replaceChildren(...historyEntries(steps).map(entryElement));
    list.querySelector('[aria-current]')?.scrollIntoView({block: 'nearest'});
}

function entryElement(entry) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.historyStep = entry.step;
    button.textContent = entry.label;
    button.classList.toggle('undone', !entry.done);
    if (entry.current) button.setAttribute('aria-current', 'step');
    item.append(button);
    return item;
}
