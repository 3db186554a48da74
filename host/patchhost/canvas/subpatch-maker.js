// "Make a subpatch from the selection": a field at the pointer asks for the
// new class's name (Enter makes it, Esc or leaving the field drops it); the
// host writes the modules into NAME.patch beside the patch and puts one
// instance in their place, which is then selected.
const form = document.getElementById('subpatch-name');
const field = form.querySelector('[data-subpatch-name]');
const svg = document.getElementById('canvas');
let make = null;

function close() {
    form.hidden = true;
    make = null;
}

// actions: edit(operation, done) as main.js sends it, selected(name).
export function askSubpatchName(client, modules, actions) {
    make = (name) => actions.edit({op: 'makeSubpatch', modules, class: name},
                                  (reply) => `made ${reply.name}, an instance of ${name}.patch`)
        .then((reply) => actions.selected(reply.name))
        .catch(() => {});
    form.hidden = false;
    form.style.left = `${Math.max(0, Math.min(client.x, innerWidth - form.offsetWidth - 4))}px`;
    form.style.top = `${Math.max(0, Math.min(client.y, innerHeight - form.offsetHeight - 4))}px`;
    field.value = '';
    field.focus();
}

form.addEventListener('submit', (event) => {
    event.preventDefault();
    const name = field.value.trim();
    const made = make;
    close();
    svg.focus({preventScroll: true});
    if (name && made) made(name);
});
field.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    close();
    svg.focus({preventScroll: true});
});
field.addEventListener('blur', () => {
    if (!form.hidden) close();
});
