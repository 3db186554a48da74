// A module's property sheet, built from /api/modules/NAME/sheet: a number
// field within the property's range, a switch for a yes/no property (a list
// for a choice of more), a text field otherwise, each named after its
// property and captioned with its label, a number's range beside it. A
// field applies when it changes (Enter, or leaving it). An
// Integer, Real or Text module's value is the field "value", and applying
// it sends the value into the patch. The heading names the module's class
// and holds its name, which a module is renamed by.
import {fetchSheet} from './api.js';
import {rangeText} from './property-range.js';

const panel = document.getElementById('sheet-panel');
let openName = null;
// The open sheet's fields, each {pending(), apply()}: a save applies those
// being edited first.
let fields = [];

function numberField(property, step) {
    const input = document.createElement('input');
    input.type = 'number';
    input.step = step;
    if (property.min !== undefined) input.min = property.min;
    if (property.max !== undefined) input.max = property.max;
    input.value = property.value;
    return input;
}

// A switch of two labels (no and yes) is a switch; of more, a list.
function isToggle(property) { return property.type === 'switch' && (property.labels ?? []).length === 2; }

function choiceField(property) {
    const select = document.createElement('select');
    (property.labels ?? []).forEach((label, index) => {
        const option = document.createElement('option');
        option.value = String(property.min + index);
        option.textContent = label;
        select.append(option);
    });
    select.value = String(property.value);
    return select;
}

function fieldFor(property) {
    if (isToggle(property)) {
        const input = document.createElement('input');
        input.type = 'checkbox';
        input.className = 'switch';
        input.title = property.labels.join(' / ');
        input.checked = property.value === property.max;
        return input;
    }
    if (property.type === 'switch') return choiceField(property);
    if (property.type === 'integer') return numberField(property, '1');
    if (property.type === 'real') return numberField(property, 'any');
    const input = document.createElement('input');
    input.type = 'text';
    input.value = property.value;
    return input;
}

function fieldValue(input, property) {
    if (isToggle(property)) return input.checked ? property.max : property.min;
    if (property.type === 'switch' || property.type === 'integer') return Number.parseInt(input.value, 10);
    if (property.type === 'real') return Number.parseFloat(input.value);
    return input.value;
}

function showValue(input, property) {
    if (isToggle(property))
        input.checked = property.value === property.max;
    else
        input.value = String(property.value);
}

// The module's value as a field: a number for int and real, text otherwise.
function valueProperty(value) {
    const type = {int: 'integer', real: 'real'}[value.kind] ?? 'text';
    return {name: 'value', type, value: value.value, isValue: true};
}

// The sheet's fields, the module's value in place of a property of its name.
function sheetProperties(sheet) {
    const properties = sheet.properties.filter((property) => !(sheet.value && property.name === 'value'));
    if (sheet.value) properties.push(valueProperty(sheet.value));
    return properties;
}

function reason(input, property) {
    if (Number.isNaN(fieldValue(input, property))) return `${property.name}: not a number`;
    return `${property.name}: ${input.validationMessage}`;
}

// actions: {property(module, name, value), value(module, value), refused(text)};
// each of the first two returns a promise that rejects with the host's reason.
function field(name, property, actions) {
    const label = document.createElement('label');
    const input = fieldFor(property);
    input.name = property.name;
    let applied = fieldValue(input, property);
    // True once the field's value is the module's, false with the reason said.
    const apply = async () => {
        const value = fieldValue(input, property);
        if (value === applied) return true;
        if (!input.checkValidity() || Number.isNaN(value)) {
            actions.refused(reason(input, property));
            return false;
        }
        // Taken at once, so that the change event after an Enter sends nothing more.
        const before = applied;
        applied = value;
        try {
            if (property.isValue)
                await actions.value(name, value);
            else
                await actions.property(name, property.name, value);
        } catch (failure) {
            applied = before;
            actions.refused(`${property.name}: ${failure.message}`);
            return false;
        }
        return true;
    };
    fields.push({pending: () => fieldValue(input, property) !== applied, apply});
    input.addEventListener('change', apply);
    input.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
            event.preventDefault();
            apply();
        }
    });
    // A live value that is not what a save writes (it came in through an input).
    const saved = document.createElement('small');
    saved.className = 'saved-value';
    const showSaved = (text) => {
        saved.hidden = text === undefined;
        saved.textContent = text === undefined ? '' : `live; a save writes ${text}`;
    };
    showSaved(property.saved);
    input.update = (latest) => {
        property.value = latest.value;
        applied = latest.value;
        if (document.activeElement !== input) showValue(input, property);
        showSaved(latest.saved);
    };
    label.append(captionOf(property), input, saved);
    return label;
}

// The label the module gives the property, else its name; a number's range below it.
function captionOf(property) {
    const caption = document.createElement('span');
    caption.className = 'caption';
    caption.textContent = property.label ?? property.name;
    if (property.label !== undefined) caption.title = property.name;
    const range = rangeText(property);
    if (range) {
        const note = document.createElement('small');
        note.className = 'range';
        note.textContent = range;
        caption.append(note);
    }
    return caption;
}

function build(sheet, actions) {
    const form = document.createElement('form');
    form.className = 'sheet';
    form.setAttribute('data-sheet', sheet.name);
    form.addEventListener('submit', (event) => event.preventDefault());
    const heading = document.createElement('h2');
    heading.className = 'sheet-heading';
    heading.textContent = sheet.class ?? '';
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'sheet-close';
    close.textContent = '\u00d7';
    close.title = 'Close';
    close.addEventListener('click', closeSheet);
    heading.append(close);
    fields = [];
    form.append(heading, nameField(sheet.name, actions),
                ...sheetProperties(sheet).map((property) => field(sheet.name, property, actions)));
    return form;
}

// The module's name: Enter or leaving the field renames it.
function nameField(name, actions) {
    const label = document.createElement('label');
    const caption = document.createElement('span');
    caption.textContent = 'name';
    const input = document.createElement('input');
    input.type = 'text';
    input.value = name;
    input.setAttribute('data-rename', name);
    input.required = true;
    input.pattern = '[^.\\s"]+';
    const apply = async () => {
        const wanted = input.value.trim();
        if (wanted === name) return true;
        if (!input.checkValidity()) {
            actions.refused(`name: ${input.validationMessage}`);
            return false;
        }
        try {
            await actions.rename(name, wanted);
            return true;
        } catch (failure) {
            actions.refused(`name: ${failure.message}`);
            return false;
        }
    };
    input.addEventListener('change', apply);
    input.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
            event.preventDefault();
            apply();
        }
    });
    fields.push({pending: () => input.value.trim() !== name, apply});
    label.append(caption, input);
    return label;
}

// Applies every field that differs from the module's value; false when one
// was refused (its reason is said).
export async function applyPending() {
    for (const each of fields.filter((one) => one.pending()))
        if (!(await each.apply())) return false;
    return true;
}

export async function openSheet(name, actions) {
    const sheet = await fetchSheet(name);
    openName = name;
    panel.replaceChildren(build(sheet, actions));
    panel.hidden = false;
}

export function closeSheet() {
    openName = null;
    fields = [];
    panel.hidden = true;
    panel.replaceChildren();
}

// After a change in the patch: the open sheet shows the host's values, but
// leaves the field being edited alone; a removed module's sheet closes.
export async function refreshSheet(exists) {
    if (openName === null) return;
    if (!exists(openName)) {
        closeSheet();
        return;
    }
    const name = openName;
    let sheet;
    try {
        sheet = await fetchSheet(name);
    } catch {
        return;
    }
    if (openName !== name) return;
    for (const property of sheetProperties(sheet)) {
        panel.querySelector(`[name="${CSS.escape(property.name)}"]`)?.update(property);
    }
}
