// The scene's measures: where a link's curve runs, the nearest pin, the
// view that fits a patch.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {fitView, linkPath, nearest, pinSide, viewBox, wheelPixels, zoomedAt} from '../../canvas/geometry.js';

const module = {x: 100, y: 100, width: 80, height: 40};

const sides = [
    {name: 'an output on the right', pin: {x: 183, y: 120}, side: {dx: 1, dy: 0}},
    {name: 'an input on the left', pin: {x: 97, y: 120}, side: {dx: -1, dy: 0}},
    {name: 'a pin on the top', pin: {x: 140, y: 97}, side: {dx: 0, dy: -1}},
    {name: 'a pin below', pin: {x: 140, y: 143}, side: {dx: 0, dy: 1}},
];

for (const each of sides) test(each.name, () => assert.deepEqual(pinSide(module, each.pin), each.side));

test('a link leaves its output and enters its input each from its own side', () => {
    // From a right-hand output to a left-hand input lying left of it: the
    // curve goes out to the right first and comes in from the left.
    assert.equal(linkPath({x: 300, y: 0}, {dx: 1, dy: 0}, {x: 0, y: 0}, {dx: -1, dy: 0}), 'M300 0C400 0 -100 0 0 0');
});

test('the nearest pin within reach is taken, none beyond it', () => {
    const pins = [{key: 'a', x: 0, y: 0}, {key: 'b', x: 0, y: 8.7}];
    assert.equal(nearest(pins, {x: 0, y: 5}, 6).key, 'b');
    assert.equal(nearest(pins, {x: 0, y: 3}, 6).key, 'a');
    assert.equal(nearest(pins, {x: 20, y: 0}, 6), null);
});

test('the fitted view shows the whole box and zooms no further than 1', () => {
    const box = {left: 0, top: 0, right: 10000, bottom: 4000};
    const view = fitView(box, 1000, 800, 20);
    const seen = viewBox(view, 1000, 800);
    assert.ok(seen.left <= 0 && seen.top <= 0 && seen.right >= 10000 && seen.bottom >= 4000, JSON.stringify(seen));
    assert.equal(fitView({left: 0, top: 0, right: 10, bottom: 10}, 1000, 800).zoom, 1);
});

test('a zoom keeps the point under the pointer and stays within its range', () => {
    const view = zoomedAt({x: 0, y: 0, zoom: 1}, 100, 50, 2, 0.1, 8);
    assert.deepEqual(view, {zoom: 2, x: -100, y: -50});
    assert.equal(zoomedAt({x: 0, y: 0, zoom: 1}, 0, 0, 1e-6, 0.05, 8).zoom, 0.05);
});

const wheels = [
    {name: 'pixels are taken as they are', delta: 100, mode: 0, pixels: 100},
    {name: 'lines are 16 pixels each', delta: 3, mode: 1, pixels: 48},
    {name: 'a page is the window\'s height', delta: -1, mode: 2, pixels: -900},
];

for (const each of wheels) test(`the wheel: ${each.name}`, () => assert.equal(wheelPixels(each.delta, each.mode, 900), each.pixels));
