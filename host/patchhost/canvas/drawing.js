// How the scene draws the patch, chosen by how many modules are in view:
// each with its face while few are, as a plain frame when many are (a
// frame is one element where a face is ten or more, and a frame costs a
// pan or a drag as little at any zoom), and the whole patch as the
// overview on a 2D canvas when more still are, or when the zoom makes a
// face too small to take with the pointer. The plainer way is taken once
// the count is a fifth past its bound and left once it is back within it,
// so that a pan along a bound does not draw everything anew at each frame.
import {moduleBox} from './geometry.js';
import {boxesTouch} from './selection.js';

export const overviewZoom = 0.3;
export const mostFaces = 300;
export const mostFrames = 2500;
const kept = 1.2;

// shown: the way the scene draws now ('faces', 'frames' or 'overview').
export function drawingFor(inView, zoom, shown) {
    if (zoom < overviewZoom || inView > (shown === 'overview' ? mostFrames : mostFrames * kept)) return 'overview';
    return inView > (shown === 'faces' ? mostFaces * kept : mostFaces) ? 'frames' : 'faces';
}

// How many of the modules touch the box.
export function modulesInView(modules, box) {
    let count = 0;
    for (const module of modules) {
        if (boxesTouch(moduleBox(module), box)) count += 1;
    }
    return count;
}
