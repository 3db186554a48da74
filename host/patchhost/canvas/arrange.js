// Align and spread: the places that line the selected modules up by a side
// or a middle of the box around them, or spread them with equal gaps
// between their frames, the outermost two staying. One move of the host
// for each module that changes place, which the page sends as one step.
import {moduleBox} from './geometry.js';

// The box around the modules, or null for none.
export function boxAround(modules) {
    if (!modules.length) return null;
    const boxes = modules.map(moduleBox);
    return {
        left: Math.min(...boxes.map((box) => box.left)), top: Math.min(...boxes.map((box) => box.top)),
        right: Math.max(...boxes.map((box) => box.right)), bottom: Math.max(...boxes.map((box) => box.bottom)),
    };
}

// Each way: the axis it moves along and the place of a module of that size
// in the box (start, end: the box's edges on that axis).
const alignments = {
    left: {axis: 'x', place: (start) => start},
    centre: {axis: 'x', place: (start, end, size) => (start + end - size) / 2},
    right: {axis: 'x', place: (start, end, size) => end - size},
    top: {axis: 'y', place: (start) => start},
    middle: {axis: 'y', place: (start, end, size) => (start + end - size) / 2},
    bottom: {axis: 'y', place: (start, end, size) => end - size},
};

export const alignWays = Object.keys(alignments);

const sizeOn = (axis) => (axis === 'x' ? 'width' : 'height');
const edgesOn = (box, axis) => (axis === 'x' ? [box.left, box.right] : [box.top, box.bottom]);

function movesTo(placed) {
    return placed.filter(({module, x, y}) => x !== module.x || y !== module.y)
        .map(({module, x, y}) => ({op: 'move', module: module.name, x, y}));
}

// Two modules at least, else nothing.
export function alignOperations(modules, way) {
    if (modules.length < 2) return [];
    const {axis, place} = alignments[way];
    const [start, end] = edgesOn(boxAround(modules), axis);
    return movesTo(modules.map((module) => ({
        module, x: module.x, y: module.y,
        [axis]: Math.round(place(start, end, module[sizeOn(axis)])),
    })));
}

// Along x ('x') or y ('y'), in the order of their middles; three modules
// at least, else nothing. Frames wider than the room overlap by equal steps.
export function spreadOperations(modules, axis) {
    if (modules.length < 3) return [];
    const size = sizeOn(axis);
    const middle = (module) => module[axis] + module[size] / 2;
    const ordered = [...modules].sort((a, b) => middle(a) - middle(b));
    const first = ordered[0];
    const last = ordered[ordered.length - 1];
    const filled = ordered.reduce((sum, module) => sum + module[size], 0);
    const gap = (last[axis] + last[size] - first[axis] - filled) / (ordered.length - 1);
    let next = first[axis];
    return movesTo(ordered.map((module) => {
        const placed = {module, x: module.x, y: module.y, [axis]: Math.round(next)};
        next += module[size] + gap;
        return placed;
    }));
}
