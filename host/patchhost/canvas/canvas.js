// The SVG scene: every module as its face (the host's own drawing, in patch
// units) with a hit area and the last value on each pin, every link from
// pin centre to pin centre with its value, and the view's pan and zoom. At
// zoom 1 one screen pixel is one unit of the patch.

const svgNamespace = 'http://www.w3.org/2000/svg';
const svg = document.getElementById('canvas');
const view = document.getElementById('view');
const moduleLayer = document.getElementById('modules');
const linkLayer = document.getElementById('links');
const rubberBand = document.getElementById('rubber-band');

const pinHitSize = 9;
const pinValueChars = 14;
const characterWidth = 5.5;  // of the 9px value text, in patch units

// The patch as last drawn, with its pins and links indexed for the updates
// of single values and the redraw of one module's links while it is dragged.
let modules = new Map();        // name -> module of /api/patch
let links = [];                 // {from, to, value, element}
let linksOfModule = new Map();  // name -> links that end at it
let moduleNodes = new Map();    // name -> its element
let outputs = new Map();        // "MOD.TAG" -> {key, kind, hit, text}: an output pin's elements
let offset = null;              // {name, from, dx, dy}: the module being dragged, from its place
let selection = null;           // {kind: "module"|"link", key}
const viewState = {
    x: 0,
    y: 0,
    zoom: 1
};

function element(tag, attributes = {}) {
    const node = document.createElementNS(svgNamespace, tag);
    for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
    return node;
}

// The face's group is named after the module; on the page the name is in
// data-module, and an id could meet one of the page's own.
function showFace(node, face) {
    node.innerHTML = face;
    node.firstElementChild?.removeAttribute('id');
}

function titled(node, text) {
    const title = element('title');
    title.textContent = text;
    node.append(title);
    return node;
}

function shortened(text, chars) {
    if (chars < 2) return '';
    return text.length <= chars ? text : text.slice(0, Math.max(chars - 1, 1)) + '\u2026';
}

function splitPin(pin) {
    const dot = pin.lastIndexOf('.');
    return [pin.slice(0, dot), pin.slice(dot + 1)];
}

// Where a pin's value text goes: beside the pin, away from its module.
function valuePlacement(module, pin) {
    if (pin.x >= module.x + module.width) return {x: pin.x + 6, y: pin.y + 3, anchor: 'start'};
    if (pin.x <= module.x) return {x: pin.x - 6, y: pin.y + 3, anchor: 'end'};
    if (pin.y >= module.y + module.height) return {x: pin.x, y: pin.y + 14, anchor: 'middle'};
    return {x: pin.x, y: pin.y - 8, anchor: 'middle'};
}

function pinTitle(key, kind, side, value) {
    return `${key} (${kind} ${side})` + (side === 'output' ? `: ${value}` : '');
}

function pinElement(module, pin, side) {
    const key = `${module.name}.${pin.tag}`;
    const hit = element('rect', {
        'data-pin': key,
        class: side,
        x: pin.x - pinHitSize / 2,
        y: pin.y - pinHitSize / 2,
        width: pinHitSize,
        height: pinHitSize,
    });
    if (side === 'output') hit.setAttribute('data-value', pin.value ?? '');
    return titled(hit, pinTitle(key, pin.kind, side, pin.value ?? ''));
}

function pinValueElement(module, pin) {
    const place = valuePlacement(module, pin);
    const text = element('text', {class: 'pin-value', x: place.x, y: place.y, 'text-anchor': place.anchor});
    text.append(document.createTextNode(''), element('title'));
    return text;
}

function showPinValue(output, value) {
    output.hit.setAttribute('data-value', value);
    output.hit.firstChild.textContent = pinTitle(output.key, output.kind, 'output', value);
    output.text.firstChild.textContent = shortened(value, pinValueChars);
    output.text.lastChild.textContent = value;
}

// The pins that the face draws a square for, as "TAG side": the face titles
// each square with its tag, kind, side and number. A pin without one (an
// XServer's outputs beyond those it offers) has neither hit area nor value.
function squaredPins(face) {
    const squared = new Set();
    for (const match of face.matchAll(
             /<title>([^<]*) \((?:integer|real|string) (input|output) \d+\)<\/title>/g))
        squared.add(`${match[1]} ${match[2]}`);
    return squared;
}

function moduleElement(module) {
    const node = element('g', {'data-module': module.name, class: 'module'});
    const face = element('g', {class: 'face'});
    showFace(face, module.face);
    const squared = squaredPins(module.face);
    const pins = element('g', {class: 'pins'});
    for (const pin of module.inputs) {
        const hit = pinElement(module, pin, 'input');
        if (!squared.has(`${pin.tag} input`)) hit.classList.add('bare');
        pins.append(hit);
    }
    for (const pin of module.outputs) {
        const output = {
            key: `${module.name}.${pin.tag}`,
            kind: pin.kind,
            hit: pinElement(module, pin, 'output'),
            text: pinValueElement(module, pin),
        };
        outputs.set(output.key, output);
        showPinValue(output, pin.value ?? '');
        if (squared.has(`${pin.tag} output`)) {
            pins.append(output.text, output.hit);
        } else {
            output.hit.classList.add('bare');
            pins.append(output.hit);
        }
    }
    moduleNodes.set(module.name, node);
    node.append(face, pins);
    return node;
}

function pinPoint(key, side) {
    const [name, tag] = splitPin(key);
    const module = modules.get(name);
    const pin = module && module[side === 'output' ? 'outputs' : 'inputs'].find((each) => each.tag === tag);
    if (!pin) return null;
    const moved = offset && offset.name === name ? offset : {dx: 0, dy: 0};
    return {x: pin.x + moved.dx, y: pin.y + moved.dy};
}

function placeLink(link) {
    const from = pinPoint(link.from, 'output');
    const to = pinPoint(link.to, 'input');
    if (!from || !to) return;
    const [line, hit, text] = link.element.children;
    for (const node of [line, hit]) {
        node.setAttribute('x1', from.x);
        node.setAttribute('y1', from.y);
        node.setAttribute('x2', to.x);
        node.setAttribute('y2', to.y);
    }
    const length = Math.hypot(to.x - from.x, to.y - from.y);
    text.setAttribute('x', (from.x + to.x) / 2);
    text.setAttribute('y', (from.y + to.y) / 2 - 3);
    text.firstChild.textContent = shortened(link.value, Math.floor((length - 16) / characterWidth));
    text.lastChild.textContent = link.value;
}

function linkElement(link) {
    const node = element('g', {'data-link': `${link.from} ${link.to}`});
    const text = element('text', {class: 'link-value', 'text-anchor': 'middle'});
    text.append(document.createTextNode(''), element('title'));
    node.append(element('line', {class: 'link-line'}), element('line', {class: 'link-hit'}), text);
    return node;
}

// A selection that the drawn patch no longer has is dropped, unless it is
// one just made of a module that the canvas has still to draw.
function markSelection(dropMissing = true) {
    for (const node of svg.querySelectorAll('.selected')) node.classList.remove('selected');
    const node = selectedElement();
    if (node)
        node.classList.add('selected');
    else if (dropMissing)
        selection = null;
}

function selectedElement() {
    if (!selection) return null;
    const hook = selection.kind === 'module' ? 'data-module' : 'data-link';
    return svg.querySelector(`[${hook}="${CSS.escape(selection.key)}"]`);
}

// Draws the whole patch as /api/patch gives it.
export function drawPatch(patch) {
    modules = new Map(patch.modules.map((module) => [module.name, module]));
    moduleNodes = new Map();
    outputs = new Map();
    // Once the host has the module at another place, that place is drawn.
    const dragged = offset && modules.get(offset.name);
    if (!dragged || dragged.x !== offset.from.x || dragged.y !== offset.from.y) offset = null;

    moduleLayer.replaceChildren(...patch.modules.map(moduleElement));

    links = patch.links.map((link) => ({...link, value: link.value ?? '', element: linkElement(link)}));
    linksOfModule = new Map();
    for (const link of links) {
        for (const end of [link.from, link.to]) {
            const [name] = splitPin(end);
            if (!linksOfModule.has(name)) linksOfModule.set(name, []);
            linksOfModule.get(name).push(link);
        }
        placeLink(link);
    }
    linkLayer.replaceChildren(...links.map((link) => link.element));
    if (offset) moveModule(offset.name, offset.dx, offset.dy);
    markSelection();
}

// One module changed (moved, repainted with new pins): only it and its
// links are drawn again. False when the canvas does not have it yet.
export function replaceModule(module) {
    const old = moduleNodes.get(module.name);
    if (!old) return false;
    modules.set(module.name, module);
    for (const key of [...outputs.keys()])
        if (splitPin(key)[0] === module.name) outputs.delete(key);
    if (offset && offset.name === module.name && (module.x !== offset.from.x || module.y !== offset.from.y))
        offset = null;
    old.replaceWith(moduleElement(module));
    for (const link of linksOfModule.get(module.name) ?? []) placeLink(link);
    if (offset && offset.name === module.name) moveModule(offset.name, offset.dx, offset.dy);
    markSelection(false);
    return true;
}

export function hasModule(name) { return modules.has(name); }

export function modulePlace(name) {
    const module = modules.get(name);
    return module && {x: module.x, y: module.y};
}

// A module repainted: its face, as the host draws it now.
export function setFace(name, face) {
    const module = modules.get(name);
    if (!module) return;
    module.face = face;
    showFace(moduleNodes.get(name).querySelector('.face'), face);
}

// An output broadcast a value: its pin and the links from it show it.
export function setValue(pin, value) {
    const output = outputs.get(pin);
    if (!output) return;
    showPinValue(output, value);
    for (const link of linksOfModule.get(splitPin(pin)[0]) ?? []) {
        if (link.from !== pin) continue;
        link.value = value;
        placeLink(link);
    }
}

// Shows the module displaced by (dx, dy) patch units while it is dragged.
export function moveModule(name, dx, dy) {
    const module = modules.get(name);
    if (!module) return;
    if (!offset || offset.name !== name) offset = {name, from: {x: module.x, y: module.y}};
    offset.dx = dx;
    offset.dy = dy;
    moduleNodes.get(name)?.setAttribute('transform', `translate(${dx} ${dy})`);
    for (const link of linksOfModule.get(name) ?? []) placeLink(link);
}

// Ends the displacement: the next drawPatch draws the module where it is.
export function endMove() { offset = null; }

export function select(kind, key) {
    selection = kind ? {kind, key} : null;
    markSelection(false);
}

export function selected() { return selection; }

export function pinCentre(key, side) { return pinPoint(key, side); }

export function showRubberBand(from, to) {
    rubberBand.setAttribute('x1', from.x);
    rubberBand.setAttribute('y1', from.y);
    rubberBand.setAttribute('x2', to.x);
    rubberBand.setAttribute('y2', to.y);
    rubberBand.setAttribute('visibility', 'visible');
}

export function hideRubberBand() { rubberBand.setAttribute('visibility', 'hidden'); }

// The point of the patch under a point of the screen.
export function patchPoint(clientX, clientY) {
    const box = svg.getBoundingClientRect();
    return {
        x: (clientX - box.left - viewState.x) / viewState.zoom,
        y: (clientY - box.top - viewState.y) / viewState.zoom,
    };
}

export function zoom() { return viewState.zoom; }

function applyView() {
    view.setAttribute('transform', `translate(${viewState.x} ${viewState.y}) scale(${viewState.zoom})`);
}

export function panBy(dx, dy) {
    viewState.x += dx;
    viewState.y += dy;
    applyView();
}

// Zooms by factor, keeping the point under the screen point where it is.
export function zoomAt(clientX, clientY, factor) {
    const zoomed = Math.min(Math.max(viewState.zoom * factor, 0.1), 8);
    const box = svg.getBoundingClientRect();
    const sx = clientX - box.left;
    const sy = clientY - box.top;
    viewState.x = sx - ((sx - viewState.x) * zoomed) / viewState.zoom;
    viewState.y = sy - ((sy - viewState.y) * zoomed) / viewState.zoom;
    viewState.zoom = zoomed;
    applyView();
}
