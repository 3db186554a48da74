// A module's property sheet, built from /api/modules/NAME/sheet: a number
// field within the property's range, a switch for a yes/no property (a list
// for a choice of more), a text field otherwise, each named after its
// property. A field applies when it changes (Enter, or leaving it). An
// Integer, Real or Text module's value is the field "value", and applying
// it sends the value into the patch.
import {fetchSheet} from './api.js';

const panel = document.getElementById('sheet-panel');
let openName = null;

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
    const caption = document.createElement('span');
    caption.textContent = property.name;
    const input = fieldFor(property);
    input.name = property.name;
    let applied = fieldValue(input, property);
    const apply = async () => {
        const value = fieldValue(input, property);
        if (value === applied) return;
        if (!input.checkValidity() || Number.isNaN(value)) {
            actions.refused(reason(input, property));
            return;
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
        }
    };
    input.addEventListener('change', apply);
    input.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
            event.preventDefault();
            apply();
        }
    });
    input.update = (latest) => {
        property.value = latest.value;
        applied = latest.value;
        if (document.activeElement !== input) showValue(input, property);
    };
    label.append(caption, input);
    return label;
}

function build(sheet, actions) {
    const form = document.createElement('form');
    form.className = 'sheet';
    form.setAttribute('data-sheet', sheet.name);
    form.addEventListener('submit', (event) => event.preventDefault());
    const heading = document.createElement('h2');
    heading.className = 'sheet-heading';
    heading.textContent = sheet.name;
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'sheet-close';
    close.textContent = '\u00d7';
    close.title = 'Close';
    close.addEventListener('click', closeSheet);
    heading.append(close);
    form.append(heading, ...sheetProperties(sheet).map((property) => field(sheet.name, property, actions)));
    return form;
}

export async function openSheet(name, actions) {
    const sheet = await fetchSheet(name);
    openName = name;
    panel.replaceChildren(build(sheet, actions));
    panel.hidden = false;
}

export function closeSheet() {
    openName = null;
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
