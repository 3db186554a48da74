// What quick-add offers for a text: the classes and the modules whose name
// holds it, case aside; a name that is the text comes first, then one that
// starts with it, then the others; a class before a module of the same rank,
// each kind in its own order. With no text, the classes alone.
export const mostShown = 12;

function rank(name, wanted) {
    const lower = name.toLowerCase();
    if (lower === wanted) return 0;
    if (lower.startsWith(wanted)) return 1;
    return lower.includes(wanted) ? 2 : -1;
}

// Each match {kind: 'class' or 'module', name}, the best first, mostShown at most.
export function quickAddMatches(text, classes, moduleNames) {
    const wanted = text.trim().toLowerCase();
    if (!wanted) return classes.slice(0, mostShown).map((name) => ({kind: 'class', name}));
    const candidates = [
        ...classes.map((name) => ({kind: 'class', name})),
        ...moduleNames.map((name) => ({kind: 'module', name})),
    ];
    return candidates.map((each, order) => ({...each, order, rank: rank(each.name, wanted)}))
        .filter((each) => each.rank >= 0)
        .sort((a, b) => a.rank - b.rank || a.order - b.order)
        .slice(0, mostShown)
        .map(({kind, name}) => ({kind, name}));
}

// The entry chosen after an arrow key: down and up go round the list.
export function nextChoice(chosen, count, key) {
    if (!count) return 0;
    const step = key === 'ArrowDown' ? 1 : key === 'ArrowUp' ? -1 : 0;
    return (chosen + step + count) % count;
}
