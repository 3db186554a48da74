// The view of the patch: zoom about a point within its range, pan, fit, and
// points both ways, on a screen whose box starts at 100, 50 in the window.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {View, mostZoom} from '../../canvas/view.js';

const screen = {left: 100, top: 50, width: 840, height: 640};

function made() {
    const canvas = {getBoundingClientRect: () => screen};
    const group = {setAttribute(name, value) { this[name] = value; }};
    const view = new View(canvas, group);
    let told = 0;
    view.onViewChange(() => { told += 1; });
    return {view, group, told: () => told};
}

const close = (actual, expected, what) => {
    for (const key of Object.keys(expected))
        assert.ok(Math.abs(actual[key] - expected[key]) < 1e-9, `${what} ${key}: ${actual[key]}, not ${expected[key]}`);
};

// A patch far wider than the screen: the zoom that fits it is 800 / 84000.
const wide = {left: 0, top: 0, right: 84000, bottom: 100};
const small = {left: 0, top: 0, right: 400, bottom: 300};

const cases = [
    {name: 'a zoom keeps the patch point under the pointer', steps: (view) => view.zoomAt(300, 250, 2),
     state: {x: -200, y: -200, zoom: 2}, told: 1},
    {name: 'a zoom at the middle zooms about the middle of the screen', steps: (view) => view.zoomAtMiddle(2),
     state: {x: -420, y: -320, zoom: 2}, told: 1},
    {name: 'the zoom goes in no further than the most', steps: (view) => view.zoomAt(100, 50, 1000),
     state: {x: 0, y: 0, zoom: mostZoom}, told: 1},
    {name: 'a small patch is zoomed out no further than the least shown',
     steps: (view) => {
         view.setPatchBox(small);
         view.zoomAt(100, 50, 1e-6);
     },
     state: {x: 0, y: 0, zoom: 0.1}, told: 1},
    {name: 'a large patch is zoomed out to half the zoom that shows it whole',
     steps: (view) => {
         view.setPatchBox(wide);
         view.zoomAt(100, 50, 1e-6);
     },
     state: {x: 0, y: 0, zoom: 800 / 84000 / 2}, told: 1},
    {name: 'no patch box leaves the range as it was',
     steps: (view) => {
         view.setPatchBox(wide);
         view.setPatchBox(null);
         view.zoomAt(100, 50, 1e-6);
     },
     state: {x: 0, y: 0, zoom: 800 / 84000 / 2}, told: 1},
    {name: 'pans add up', steps: (view) => {
         view.panBy(30, -20);
         view.panBy(30, -20);
     },
     state: {x: 60, y: -40, zoom: 1}, told: 2},
    {name: 'a pan after a zoom moves by screen pixels', steps: (view) => {
         view.zoomAt(100, 50, 4);
         view.panBy(10, 10);
     },
     state: {x: 10, y: 10, zoom: 4}, told: 2},
    {name: 'a patch that fits is centred at zoom 1', steps: (view) => view.fit(small),
     state: {x: 220, y: 170, zoom: 1}, told: 1},
    {name: 'a patch too wide for the screen is zoomed out to fit', steps: (view) => view.fit({...small, right: 1600}),
     state: {x: 20, y: 245, zoom: 0.5}, told: 1},
    {name: 'a fit to no box changes nothing', steps: (view) => view.fit(null), state: {x: 0, y: 0, zoom: 1}, told: 0},
];

for (const each of cases) {
    test(each.name, () => {
        const {view, group, told} = made();
        each.steps(view);
        close(view.current(), each.state, 'view');
        assert.equal(view.zoom(), view.current().zoom);
        assert.equal(told(), each.told);
        if (each.told) {
            const {x, y, zoom} = view.current();
            assert.equal(group.transform, `translate(${x} ${y}) scale(${zoom})`);
        }
    });
}

test('points go from the window to the patch and back through the view', () => {
    const {view} = made();
    view.zoomAt(300, 250, 2);
    view.panBy(15, -5);
    const point = view.patchPoint(500, 400);
    close(point, {x: (500 - 100 + 185) / 2, y: (400 - 50 + 205) / 2}, 'patch point');
    close(view.clientPoint(point), {x: 500, y: 400}, 'window point');
    close(view.middle(), view.patchPoint(100 + 420, 50 + 320), 'middle');
    close(view.visibleBox(), {left: 92.5, top: 102.5, right: 512.5, bottom: 422.5}, 'visible box');
});
