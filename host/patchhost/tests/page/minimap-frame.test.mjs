// The minimap's arithmetic: the patch fitted to the map, points both ways, the view's rectangle and the pan.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {isBeyondView, mapFrame, panToCentre, toMap, toPatch, viewRectangle} from '../../canvas/minimap-frame.js';

const close = (actual, expected, what) => {
    for (const key of Object.keys(expected)) assert.ok(Math.abs(actual[key] - expected[key]) < 1e-9, `${what} ${key}: ${actual[key]}`);
};

const wide = {left: 0, top: 0, right: 1000, bottom: 500};

const frames = [
    // 1000 by 500 and a margin of 50 each way: the width decides, the height is centred.
    {name: 'a wide patch fills the map across and is centred down it', box: wide, width: 200, height: 150,
     frame: {left: -50, top: -50, scale: 200 / 1100, offsetX: 0, offsetY: (150 - 600 * 200 / 1100) / 2}},
    {name: 'a tall patch fills the map down and is centred across it', box: {left: 0, top: 0, right: 100, bottom: 1000},
     width: 200, height: 150, frame: {left: -50, top: -50, scale: 150 / 1100, offsetX: (200 - 200 * 150 / 1100) / 2, offsetY: 0}},
    {name: 'a patch of one point still has a scale', box: {left: 5, top: 5, right: 5, bottom: 5}, width: 200, height: 150,
     frame: {left: 4.95, top: 4.95, scale: 1500, offsetX: 25, offsetY: 0}},
];

for (const each of frames) test(each.name, () => close(mapFrame(each.box, each.width, each.height), each.frame, 'frame'));

const points = [
    {name: "the patch's corner", patch: {x: 0, y: 0}},
    {name: 'a point within', patch: {x: 640.5, y: 123.25}},
    {name: 'a point beyond the patch', patch: {x: -3000, y: 9000}},
];

for (const each of points) {
    test(`${each.name} goes to the map and back to itself`, () => {
        const frame = mapFrame(wide, 200, 150);
        close(toPatch(frame, toMap(frame, each.patch)), each.patch, 'point');
    });
}

test("the patch's middle is the map's middle, and its corners lie inside the map", () => {
    const frame = mapFrame(wide, 200, 150);
    close(toMap(frame, {x: 500, y: 250}), {x: 100, y: 75}, 'middle');
    const corner = toMap(frame, {x: 1000, y: 500});
    assert.ok(corner.x < 200 && corner.y < 150, JSON.stringify(corner));
});

test("the view's rectangle is its box at the map's scale", () => {
    const frame = mapFrame(wide, 200, 150);
    close(viewRectangle(frame, {left: 0, top: 0, right: 550, bottom: 220}),
          {...toMap(frame, {x: 0, y: 0}), width: 100, height: 40}, 'rectangle');
});

const pans = [
    {name: 'a point right of the middle pans the patch left', view: {left: 0, top: 0, right: 100, bottom: 100},
     point: {x: 200, y: 50}, zoom: 2, pan: {dx: -300, dy: 0}},
    {name: 'a point above and left pans down and right', view: {left: 100, top: 100, right: 300, bottom: 200},
     point: {x: 0, y: 50}, zoom: 0.5, pan: {dx: 100, dy: 50}},
    {name: 'the middle pans nothing', view: {left: 0, top: 0, right: 100, bottom: 100}, point: {x: 50, y: 50},
     zoom: 3, pan: {dx: 0, dy: 0}},
];

for (const each of pans) test(each.name, () => close(panToCentre(each.view, each.point, each.zoom), each.pan, 'pan'));

const beyond = [
    {name: 'a patch within the view has no map', patch: {left: 10, top: 10, right: 90, bottom: 90}, shown: false},
    {name: 'a patch that the view just holds has no map', patch: {left: 0, top: 0, right: 100, bottom: 100}, shown: false},
    {name: 'a patch past one edge has a map', patch: {left: 10, top: 10, right: 101, bottom: 90}, shown: true},
    {name: 'a patch round the view has a map', patch: {left: -10, top: -10, right: 110, bottom: 110}, shown: true},
    {name: 'an empty patch has none', patch: null, shown: false},
];

for (const each of beyond) {
    test(each.name, () => assert.equal(isBeyondView(each.patch, {left: 0, top: 0, right: 100, bottom: 100}), each.shown));
}
