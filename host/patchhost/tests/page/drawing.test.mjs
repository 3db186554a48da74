// What the scene draws: faces while few modules are in view, plain frames
// when many are, the overview when more still are or the zoom is far out;
// each plainer way taken a fifth past its bound and left back within it.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {drawingFor, modulesInView, mostFaces, mostFrames, overviewZoom} from '../../canvas/drawing.js';

const cases = [
    {name: 'few modules at zoom 1', inView: 120, zoom: 1, shown: 'faces', drawn: 'faces'},
    {name: 'the bound of faces itself', inView: mostFaces, zoom: 1, shown: 'frames', drawn: 'faces'},
    {name: 'past the bound of faces, from frames', inView: mostFaces + 1, zoom: 1, shown: 'frames', drawn: 'frames'},
    {name: 'past the bound of faces, kept a fifth more', inView: mostFaces * 1.2, zoom: 1, shown: 'faces',
     drawn: 'faces'},
    {name: 'a fifth past the bound of faces', inView: mostFaces * 1.2 + 1, zoom: 1, shown: 'faces', drawn: 'frames'},
    {name: 'many at zoom 1 are frames too', inView: 1500, zoom: 1, shown: 'faces', drawn: 'frames'},
    {name: 'many at the least zoom of the scene', inView: 1500, zoom: overviewZoom, shown: 'overview',
     drawn: 'frames'},
    {name: 'below the least zoom of the scene', inView: 10, zoom: overviewZoom * 0.99, shown: 'faces',
     drawn: 'overview'},
    {name: 'past the bound of frames, from the overview', inView: mostFrames + 1, zoom: 1, shown: 'overview',
     drawn: 'overview'},
    {name: 'back within the bound of frames', inView: mostFrames, zoom: 1, shown: 'overview', drawn: 'frames'},
    {name: 'past the bound of frames, kept a fifth more', inView: mostFrames * 1.2, zoom: 1, shown: 'frames',
     drawn: 'frames'},
    {name: 'a fifth past the bound of frames', inView: mostFrames * 1.2 + 1, zoom: 1, shown: 'frames',
     drawn: 'overview'},
    {name: 'from the overview straight back to faces', inView: 50, zoom: 1, shown: 'overview', drawn: 'faces'},
];

for (const each of cases)
    test(each.name, () => assert.equal(drawingFor(each.inView, each.zoom, each.shown), each.drawn));

test('a module in view touches the box, by an edge at least', () => {
    const at = (x, y) => ({x, y, width: 80, height: 40});
    const modules = [at(0, 0), at(100, 0), at(-80, 0), at(0, 141), at(500, 500)];
    assert.equal(modulesInView(modules, {left: 0, top: 0, right: 100, bottom: 100}), 3);
    assert.equal(modulesInView([], {left: 0, top: 0, right: 100, bottom: 100}), 0);
});
