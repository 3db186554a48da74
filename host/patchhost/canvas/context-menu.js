// The context menu at the pointer: its entries (menu-entries.js) as
// buttons, each with its keys; a click or Enter on one runs it. The arrows
// go through them; Esc, a press elsewhere, or the focus leaving closes it.
const menu = document.getElementById('context-menu');
const svg = document.getElementById('canvas');

function close() {
    menu.hidden = true;
    menu.removeAttribute('data-context-menu');
}

function item({name, label, keys}, run) {
    const button = document.createElement('button');
    button.type = 'button';
    button.setAttribute('role', 'menuitem');
    button.setAttribute('data-menu-item', name);
    const words = document.createElement('span');
    words.textContent = label;
    const shortcut = document.createElement('kbd');
    shortcut.textContent = keys;
    button.append(words, shortcut);
    button.addEventListener('click', () => {
        close();
        svg.focus({preventScroll: true});
        run(name);
    });
    return button;
}

// kind names the menu (data-context-menu); run(name) carries out an entry.
export function openMenu(kind, entries, client, run) {
    menu.replaceChildren(...entries.map((entry) => item(entry, run)));
    menu.setAttribute('data-context-menu', kind);
    menu.hidden = false;
    const {width, height} = menu.getBoundingClientRect();
    menu.style.left = `${Math.max(0, Math.min(client.x, innerWidth - width - 4))}px`;
    menu.style.top = `${Math.max(0, Math.min(client.y, innerHeight - height - 4))}px`;
    menu.querySelector('button')?.focus();
}

function moveFocus(step) {
    const buttons = [...menu.querySelectorAll('button')];
    const at = buttons.indexOf(document.activeElement);
    buttons[(at + step + buttons.length) % buttons.length]?.focus();
}

menu.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
        close();
        svg.focus({preventScroll: true});
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        moveFocus(event.key === 'ArrowDown' ? 1 : -1);
    } else {
        return;
    }
    event.preventDefault();
    event.stopPropagation();
});
menu.addEventListener('focusout', (event) => {
    if (!menu.contains(event.relatedTarget)) close();
});
document.addEventListener('pointerdown', (event) => {
    if (!menu.hidden && !menu.contains(event.target)) close();
}, true);
