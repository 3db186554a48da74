// Where the links' values are written: each at the first of its places
// along its link where its text covers no face and no value placed before
// it, shortened as far as it must be, or not at all. Boxes in patch units,
// {x, y, width, height}; apart from the DOM.

const gridCell = 64;
const shorterChars = [12, 6];

const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

// Boxes by the cells of a grid that they touch, so that a box meets only
// its neighbours.
class BoxGrid {
    constructor() { this.cells = new Map(); }

    *cellsOf(box) {
        for (let i = Math.floor(box.x / gridCell); i <= Math.floor((box.x + box.width) / gridCell); i += 1)
            for (let j = Math.floor(box.y / gridCell); j <= Math.floor((box.y + box.height) / gridCell); j += 1)
                yield `${i} ${j}`;
    }

    add(box) {
        for (const cell of this.cellsOf(box)) {
            if (!this.cells.has(cell)) this.cells.set(cell, []);
            this.cells.get(cell).push(box);
        }
    }

    hits(box) {
        for (const cell of this.cellsOf(box)) if (this.cells.get(cell)?.some((other) => overlap(box, other))) return true;
        return false;
    }
}

export function shortened(text, chars) {
    if (chars < 2) return '';
    return text.length <= chars ? text : text.slice(0, Math.max(chars - 1, 1)) + '\u2026';
}

// The box of a text of chars characters centred on x, its baseline at y.
export function labelBox(x, y, chars, measure) {
    const width = chars * measure.characterWidth;
    return {x: x - width / 2, y: y - measure.ascent, width, height: measure.lineHeight};
}

// labels: [{key, text, mostChars, places: [{x, y}], best first}]; faces:
// boxes; measure: {characterWidth, ascent, lineHeight}. Gives key -> {x, y,
// text} for each label placed; the others are left out.
export function placeLabels(labels, faces, measure) {
    const taken = new BoxGrid();
    for (const face of faces) taken.add(face);
    const placed = new Map();
    for (const label of labels) {
        const full = Math.min(label.text.length, label.mostChars);
        const lengths = [full, ...shorterChars.filter((chars) => chars < full)];
        const found = firstFree(label, lengths, taken, measure);
        if (!found) continue;
        taken.add(found.box);
        placed.set(label.key, {x: found.x, y: found.y, text: shortened(label.text, found.chars)});
    }
    return placed;
}

function firstFree(label, lengths, taken, measure) {
    for (const chars of lengths) {
        if (chars < 2) continue;
        for (const place of label.places) {
            const box = labelBox(place.x, place.y, Math.min(chars, label.text.length), measure);
            if (!taken.hits(box)) return {...place, chars, box};
        }
    }
    return null;
}
