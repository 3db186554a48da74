// The SVG scene: the modules in view, each as its face (the host's own
// drawing, in patch units) with an element per pin and the last value on
// each output, and over them the links in view as curves from pin to pin
// with their values. Only what is in view (and a margin about it) is in the
// page, so that a patch of thousands of modules stays quick; with many
// modules in view they are plain frames and the links bare curves, and
// with more still (or zoomed far out) the overview draws the patch instead
// (drawing.js).
import {drawingFor, modulesInView} from './drawing.js';
import {attachFaces, wantFaces} from './faces.js';
import {grown, linkBox, linkPath, linkPoint, moduleBox, pinSide} from './geometry.js';
import {labelBox, placeLabels, shortened} from './labels.js';
import {splitPin} from './model.js';
import {drawOverview, forgetOverview, showOverview} from './overview.js';
import {boxesTouch, linkItem, moduleItem} from './selection.js';

const svgNamespace = 'http://www.w3.org/2000/svg';
const svg = document.getElementById('canvas');
const moduleLayer = document.getElementById('modules');
const linkLayer = document.getElementById('links');
const preview = document.getElementById('link-preview');
const band = document.getElementById('band');

const pinValueChars = 14;
const characterWidth = 5.5;  // of the 9px value text, in patch units
const pinBox = 9;  // the pin element's square, in patch units
const valueMeasure = {characterWidth, ascent: 8, lineHeight: 10};
const labelPlaces = [0.5, 0.35, 0.65, 0.2, 0.8];  // along a link, the best first
const marginShare = 0.1;  // of the screen drawn beyond each of its edges
const facesAheadShare = 0.5;  // of the screen beyond the faces wanted, read with them

let model = null;
let selection = null;
let view = null;
const moduleNodes = new Map();  // name -> {node, module} as drawn
const linkNodes = new Map();    // key -> {node, link}
const offsets = new Map();      // name -> {dx, dy}: shown moved while dragged or until the host moves it
let drawScheduled = false;
let linkTargets = null;         // while a link is dragged: the pins it may end at, as "KEY side"
let labelsScheduled = false;
let drawing = 'faces';          // how the modules are drawn now (drawing.js)

export function attach(patchModel, patchSelection, patchView) {
    model = patchModel;
    selection = patchSelection;
    view = patchView;
    view.onViewChange(schedule);
    new ResizeObserver(schedule).observe(svg);
    attachFaces(model, faceChanged);
}

function element(tag, attributes = {}) {
    const node = document.createElementNS(svgNamespace, tag);
    for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
    return node;
}


// The face as the host draws it, without the titles that would raise the
// browser's slow tooltips (the page shows a pin's at once) and without an
// id, which could meet one of the page's own.
function showFace(node, face) {
    node.innerHTML = face;
    const group = node.firstElementChild;
    group?.removeAttribute('id');
    for (const title of node.querySelectorAll('title')) title.remove();
}

function valuePlacement(module, pin) {
    const side = pinSide(module, pin);
    if (side.dx > 0) return {x: pin.x + 6, y: pin.y + 3, anchor: 'start'};
    if (side.dx < 0) return {x: pin.x - 6, y: pin.y + 3, anchor: 'end'};
    if (side.dy > 0) return {x: pin.x, y: pin.y + 14, anchor: 'middle'};
    return {x: pin.x, y: pin.y - 8, anchor: 'middle'};
}

function pinElement(module, pin, side) {
    const key = `${module.name}.${pin.tag}`;
    const node = element('rect', {
        'data-pin': key, class: side, x: pin.x - pinBox / 2, y: pin.y - pinBox / 2, width: pinBox, height: pinBox,
    });
    if (side === 'output') node.setAttribute('data-value', pin.value ?? '');
    if (!pin.square) node.classList.add('bare');
    if (linkTargets) node.classList.add(linkTargets.has(`${key} ${side}`) ? 'can-link' : 'cannot-link');
    return node;
}

function pinValueElement(module, pin) {
    const place = valuePlacement(module, pin);
    const text = element('text', {class: 'pin-value', x: place.x, y: place.y, 'text-anchor': place.anchor});
    text.textContent = shortened(pin.value ?? '', pinValueChars);
    return text;
}

// A module's frame alone, where its face is not drawn or has not come yet.
function plainFrame(module) {
    return element('rect', {class: 'frame plain', x: module.x, y: module.y, width: module.width, height: module.height});
}

function moduleElement(module) {
    const node = element('g', {
        'data-module': module.name, class: 'module', tabindex: '0', role: 'button',
        'aria-label': `${module.name} (${module.class})`,
    });
    const face = element('g', {class: 'face'});
    node.append(face);
    if (drawing === 'frames') {
        face.append(plainFrame(module));
    } else {
        if (module.face === undefined) face.append(plainFrame(module));
        else showFace(face, module.face);
        const pins = element('g', {class: 'pins'});
        for (const pin of module.inputs) pins.append(pinElement(module, pin, 'input'));
        for (const pin of module.outputs) {
            if (pin.square) pins.append(pinValueElement(module, pin));
            pins.append(pinElement(module, pin, 'output'));
        }
        node.append(pins);
    }
    showProblem(node, module);
    markSelected(node, selection.has(moduleItem(module.name)));
    const offset = offsets.get(module.name);
    if (offset) node.setAttribute('transform', `translate(${offset.dx} ${offset.dy})`);
    return node;
}

function markSelected(node, selected) {
    node.classList.toggle('selected', selected);
    if (selected) node.setAttribute('data-selected', '');
    else node.removeAttribute('data-selected');
}

// Where a link's end is, with the module's displacement while it is dragged.
function linkEnd(key, side) {
    const pin = model.pin(key, side);
    if (!pin) return null;
    const name = splitPin(key)[0];
    const module = model.modules.get(name);
    const offset = offsets.get(name) ?? {dx: 0, dy: 0};
    return {point: {x: pin.x + offset.dx, y: pin.y + offset.dy}, side: pinSide(module, pin)};
}

function linkGeometry(link) {
    const from = linkEnd(link.from, 'output');
    const to = linkEnd(link.to, 'input');
    return from && to && {from, to};
}

// Among plain frames a link is its curve alone.
function linkElement(link) {
    const node = element('g', {'data-link': link.key, class: 'link', tabindex: '0', role: 'button',
                               'aria-label': `link from ${link.from} to ${link.to}`});
    node.append(element('path', {class: 'link-line'}));
    if (drawing === 'faces') {
        const text = element('text', {class: 'link-value', 'text-anchor': 'middle'});
        text.append(document.createTextNode(''), element('title'));
        node.append(element('path', {class: 'link-hit'}), text);
    }
    placeLink(node, link);
    markSelected(node, selection.has(linkItem(link.key)));
    return node;
}

function placeLink(node, link) {
    const ends = linkGeometry(link);
    if (!ends) return;
    const {from, to} = ends;
    const path = linkPath(from.point, from.side, to.point, to.side);
    const [line, hit, text] = node.children;
    line.setAttribute('d', path);
    if (!text) return;
    hit.setAttribute('d', path);
    text.lastChild.textContent = link.value;
    scheduleLabels();
}

function scheduleLabels() {
    if (labelsScheduled) return;
    labelsScheduled = true;
    requestAnimationFrame(placeLinkValues);
}

// The boxes that a link's value may not cover: the faces drawn, where they
// are shown, and the values of their output pins.
function takenBoxes() {
    const boxes = [];
    for (const {module} of moduleNodes.values()) {
        const offset = offsets.get(module.name) ?? {dx: 0, dy: 0};
        boxes.push({x: module.x + offset.dx, y: module.y + offset.dy, width: module.width, height: module.height});
        for (const pin of module.outputs) {
            const chars = shortened(pin.value ?? '', pinValueChars).length;
            if (!pin.square || !chars) continue;
            const place = valuePlacement(module, pin);
            const box = labelBox(place.x + offset.dx, place.y + offset.dy, chars, valueMeasure);
            const shift = {start: box.width / 2, end: -box.width / 2, middle: 0}[place.anchor];
            boxes.push({...box, x: box.x + shift});
        }
    }
    return boxes;
}

// Each link's value where it covers no face and no other value, shortened
// or left out where it must be.
function placeLinkValues() {
    labelsScheduled = false;
    if (drawing !== 'faces') return;
    const labels = [];
    for (const [key, {link}] of linkNodes) {
        const ends = linkGeometry(link);
        if (!ends || !link.value) continue;
        const {from, to} = ends;
        const length = Math.hypot(to.point.x - from.point.x, to.point.y - from.point.y);
        const places = labelPlaces.map((t) => linkPoint(from.point, from.side, to.point, to.side, t))
            .map((point) => ({x: point.x, y: point.y - 3}));
        labels.push({key, text: link.value, mostChars: Math.floor((length - 16) / characterWidth), places});
    }
    const placed = placeLabels(labels, takenBoxes(), valueMeasure);
    for (const [key, {node}] of linkNodes) {
        const text = node.children[2];
        const place = placed.get(key);
        text.firstChild.textContent = place?.text ?? '';
        if (!place) continue;
        text.setAttribute('x', place.x);
        text.setAttribute('y', place.y);
    }
}

export function schedule() {
    if (drawScheduled) return;
    drawScheduled = true;
    requestAnimationFrame(() => {
        drawScheduled = false;
        draw();
    });
}

// Draws what is in view now: adds what came into it, takes away what left.
export function draw() {
    if (!model) return;
    const seen = view.visibleBox();
    const now = drawingFor(modulesInView(model.modules.values(), seen), view.zoom(), drawing);
    if (now !== drawing) {
        drawing = now;
        clearDrawn();
    }
    showOverview(drawing === 'overview');
    svg.classList.toggle('overview', drawing === 'overview');
    svg.dataset.drawing = drawing;
    if (drawing === 'overview') {
        const {width, height} = view.size();
        drawOverview(model, view.current(), width, height, seen, selection.modules());
        return;
    }
    const screen = Math.max(seen.right - seen.left, seen.bottom - seen.top);
    const reach = grown(seen, screen * marginShare);
    drawModules(reach);
    drawLinks(reach);
    placeLinkValues();
    if (drawing === 'faces') askForFaces(screen * facesAheadShare);
}

function clearDrawn() {
    moduleLayer.replaceChildren();
    linkLayer.replaceChildren();
    moduleNodes.clear();
    linkNodes.clear();
}

// The box about the drawn modules that have no face yet, grown by ahead.
function askForFaces(ahead) {
    let box = null;
    for (const {module} of moduleNodes.values()) {
        if (module.face !== undefined) continue;
        const frame = moduleBox(module);
        box = box ? {left: Math.min(box.left, frame.left), top: Math.min(box.top, frame.top),
                     right: Math.max(box.right, frame.right), bottom: Math.max(box.bottom, frame.bottom)} : frame;
    }
    if (box) wantFaces(grown(box, ahead));
}

function drawModules(reach) {
    for (const [name, drawn] of moduleNodes) {
        const module = model.modules.get(name);
        if (module !== drawn.module || !boxesTouch(moduleBox(module), reach)) {
            drawn.node.remove();
            moduleNodes.delete(name);
        }
    }
    const added = [];
    for (const module of model.modules.values()) {
        if (moduleNodes.has(module.name) || !boxesTouch(moduleBox(module), reach)) continue;
        const node = moduleElement(module);
        moduleNodes.set(module.name, {node, module});
        added.push(node);
    }
    moduleLayer.append(...added);
}

// Each link's box as last found, kept while its end modules stay as they
// were (a change replaces a module): a draw looks at every link, and
// finding its pins again each time would cost a pan of a big patch its frames.
const linkBoxes = new WeakMap();  // link -> {from, to, fromModule, toModule, box}: by the modules' names

function linkBoxOf(link) {
    let known = linkBoxes.get(link);
    if (!known) {
        known = {from: splitPin(link.from)[0], to: splitPin(link.to)[0], fromModule: null, toModule: null, box: null};
        linkBoxes.set(link, known);
    }
    const fromModule = model.modules.get(known.from);
    const toModule = model.modules.get(known.to);
    const displaced = offsets.size > 0 && (offsets.has(known.from) || offsets.has(known.to));
    if (!displaced && fromModule === known.fromModule && toModule === known.toModule) return known.box;
    const ends = linkGeometry(link);
    known.box = ends && linkBox(ends.from.point, ends.from.side, ends.to.point, ends.to.side);
    [known.fromModule, known.toModule] = displaced ? [null, null] : [fromModule, toModule];
    return known.box;
}

function linkInReach(link, reach) {
    const box = linkBoxOf(link);
    return Boolean(box) && boxesTouch(box, reach);
}

function drawLinks(reach) {
    for (const [key, drawn] of linkNodes) {
        const link = model.links.get(key);
        if (link !== drawn.link || !linkInReach(link, reach)) {
            drawn.node.remove();
            linkNodes.delete(key);
        }
    }
    const added = [];
    for (const link of model.links.values()) {
        if (linkNodes.has(link.key) || !linkInReach(link, reach)) continue;
        const node = linkElement(link);
        linkNodes.set(link.key, {node, link});
        added.push(node);
    }
    linkLayer.append(...added);
}

// Everything is drawn again from the model (after the patch was read anew).
export function redrawAll() {
    clearDrawn();
    forgetOverview();
    for (const name of [...offsets.keys()]) if (!model.modules.has(name)) offsets.delete(name);
    draw();
}

// A change applied to the model: the modules it replaced are drawn anew
// (a module that the host has moved is no longer shown displaced).
export function changed(change) {
    const names = change.modules.map((module) => module.name).concat(change.moved?.modules ?? []);
    for (const name of names) offsets.delete(name);
    for (const name of change.removed) offsets.delete(name);
    forgetOverview();
    draw();
    for (const name of names) for (const link of model.linksAt(name)) redrawLink(link.key);
}

function redrawLink(key) {
    const drawn = linkNodes.get(key);
    if (drawn) placeLink(drawn.node, drawn.link);
}

export function faceChanged(name) {
    const drawn = moduleNodes.get(name);
    if (drawn && drawing === 'faces') showFace(drawn.node.querySelector('.face'), drawn.module.face);
}

// The host's mark of a module's problem, at its top right corner, with the
// message on hover; none when the module shows no problem.
function showProblem(node, module) {
    node.querySelector(':scope > .problem')?.remove();
    if (!module.problem) return;
    const mark = element('g', {class: 'problem', 'data-error': module.problem});
    const x = module.x + module.width;
    const y = module.y;
    const title = element('title', {});
    title.textContent = module.problem;
    const sign = element('text', {x, y: y + 4, 'text-anchor': 'middle'});
    sign.textContent = '!';
    mark.append(element('circle', {cx: x, cy: y, r: 8}), sign, title);
    node.append(mark);
}

export function problemChanged(name) {
    const drawn = moduleNodes.get(name);
    if (drawn) showProblem(drawn.node, drawn.module);
}

export function valueChanged(key, value) {
    const [name] = splitPin(key);
    const drawn = moduleNodes.get(name);
    if (drawn) {
        const pin = drawn.node.querySelector(`[data-pin="${CSS.escape(key)}"][data-value]`);
        pin?.setAttribute('data-value', value);
        const text = pin?.previousElementSibling;
        if (text?.classList.contains('pin-value')) text.textContent = shortened(value, pinValueChars);
    }
    for (const link of model.linksAt(name)) if (link.from === key) redrawLink(link.key);
}

// The modules shown displaced by dx, dy (a drag); null ends it for them.
export function displace(names, dx, dy) {
    for (const name of names) {
        if (dx === null) offsets.delete(name);
        else offsets.set(name, {dx, dy});
        const drawn = moduleNodes.get(name);
        if (drawn) {
            if (dx === null) drawn.node.removeAttribute('transform');
            else drawn.node.setAttribute('transform', `translate(${dx} ${dy})`);
        }
        for (const link of model.linksAt(name)) redrawLink(link.key);
    }
    if (drawing !== 'overview') return;
    forgetOverview();
    schedule();
}

export function selectionChanged() {
    for (const [name, drawn] of moduleNodes) markSelected(drawn.node, selection.has(moduleItem(name)));
    for (const [key, drawn] of linkNodes) markSelected(drawn.node, selection.has(linkItem(key)));
    if (drawing !== 'overview') return;
    forgetOverview();
    schedule();
}

// The pins a pointer may take near a point: those with a square, of the
// modules drawn.
export function pinsNear(point, reach) {
    const pins = [];
    for (const {module} of moduleNodes.values()) {
        // A pin's square stands out of its face: the reach is from its centre.
        const around = grown(moduleBox(module), reach + pinBox);
        if (!boxesTouch(around, {left: point.x, top: point.y, right: point.x, bottom: point.y}))
            continue;
        for (const side of ['inputs', 'outputs'])
            for (const pin of module[side])
                if (pin.square) pins.push({...pin, key: `${module.name}.${pin.tag}`, side: side.slice(0, -1), module});
    }
    return pins;
}

// While a link is dragged the pins it may end at are marked, the others dimmed.
export function markLinkTargets(targets) {
    linkTargets = targets;
    svg.classList.toggle('linking', Boolean(targets));
    for (const {node} of moduleNodes.values())
        for (const pin of node.querySelectorAll('[data-pin]')) {
            const side = pin.classList.contains('input') ? 'input' : 'output';
            pin.classList.toggle('can-link', Boolean(targets) && targets.has(`${pin.dataset.pin} ${side}`));
            pin.classList.toggle('cannot-link', Boolean(targets) && !targets.has(`${pin.dataset.pin} ${side}`));
        }
}

export function showLinkPreview(from, fromSide, to) {
    const toSide = {dx: -fromSide.dx, dy: -fromSide.dy};
    preview.setAttribute('d', linkPath(from, fromSide, to, toSide));
    preview.setAttribute('visibility', 'visible');
}

export function showBand(box) {
    band.setAttribute('x', box.left);
    band.setAttribute('y', box.top);
    band.setAttribute('width', box.right - box.left);
    band.setAttribute('height', box.bottom - box.top);
    band.setAttribute('visibility', 'visible');
}

export function hidePreviews() {
    preview.setAttribute('visibility', 'hidden');
    band.setAttribute('visibility', 'hidden');
    markLinkTargets(null);
}

export function linkEndPoint(key, side) { return linkEnd(key, side); }
