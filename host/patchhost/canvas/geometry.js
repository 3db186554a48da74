// The shapes and measures of the scene, in patch units: links as curves
// that leave a pin on its own side, the pin nearest a point, the modules in
// view, and the view that fits a box.

export const leastCurve = 30;  // how far a link runs straight out of its pin, at least

// The side of the module a pin is on, as a direction {dx, dy}.
export function pinSide(module, pin) {
    if (pin.x >= module.x + module.width) return {dx: 1, dy: 0};
    if (pin.x <= module.x) return {dx: -1, dy: 0};
    if (pin.y >= module.y + module.height) return {dx: 0, dy: 1};
    if (pin.y <= module.y) return {dx: 0, dy: -1};
    return {dx: 0, dy: 0};
}

// A cubic curve from the output to the input, leaving and entering each
// along its side, so that it never seems to end at another pin.
export function linkPath(from, fromSide, to, toSide) {
    const reach = Math.max(leastCurve, Math.hypot(to.x - from.x, to.y - from.y) / 3);
    const c1 = {x: from.x + fromSide.dx * reach, y: from.y + fromSide.dy * reach};
    const c2 = {x: to.x + toSide.dx * reach, y: to.y + toSide.dy * reach};
    return `M${from.x} ${from.y}C${c1.x} ${c1.y} ${c2.x} ${c2.y} ${to.x} ${to.y}`;
}

// The point at t (0 at the output, 1 at the input) along linkPath.
export function linkPoint(from, fromSide, to, toSide, t) {
    const reach = Math.max(leastCurve, Math.hypot(to.x - from.x, to.y - from.y) / 3);
    const c1 = {x: from.x + fromSide.dx * reach, y: from.y + fromSide.dy * reach};
    const c2 = {x: to.x + toSide.dx * reach, y: to.y + toSide.dy * reach};
    const [a, b, c, d] = [(1 - t) ** 3, 3 * (1 - t) ** 2 * t, 3 * (1 - t) * t ** 2, t ** 3];
    return {x: a * from.x + b * c1.x + c * c2.x + d * to.x, y: a * from.y + b * c1.y + c * c2.y + d * to.y};
}

// The box that holds a link's curve.
export function linkBox(from, fromSide, to, toSide) {
    const reach = Math.max(leastCurve, Math.hypot(to.x - from.x, to.y - from.y) / 3);
    const xs = [from.x, to.x, from.x + fromSide.dx * reach, to.x + toSide.dx * reach];
    const ys = [from.y, to.y, from.y + fromSide.dy * reach, to.y + toSide.dy * reach];
    return {left: Math.min(...xs), top: Math.min(...ys), right: Math.max(...xs), bottom: Math.max(...ys)};
}

// Of the candidates ({x, y, ...}), the nearest to the point within reach,
// or null.
export function nearest(candidates, point, reach) {
    let best = null;
    let bestDistance = reach;
    for (const candidate of candidates) {
        const distance = Math.hypot(candidate.x - point.x, candidate.y - point.y);
        if (distance <= bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

export function moduleBox(module) {
    return {left: module.x, top: module.y, right: module.x + module.width, bottom: module.y + module.height};
}

export function grown(box, by) {
    return {left: box.left - by, top: box.top - by, right: box.right + by, bottom: box.bottom + by};
}

// The view {x, y, zoom} (screen = patch * zoom + x, y) that shows the box
// whole in a screen of width by height, with a margin, never zoomed past 1.
export function fitView(box, width, height, margin = 20) {
    const zoom = Math.min(1, (width - 2 * margin) / Math.max(box.right - box.left, 1),
                          (height - 2 * margin) / Math.max(box.bottom - box.top, 1));
    return {
        zoom,
        x: (width - (box.right - box.left) * zoom) / 2 - box.left * zoom,
        y: (height - (box.bottom - box.top) * zoom) / 2 - box.top * zoom,
    };
}

// The patch's box seen in a screen of width by height.
export function viewBox(view, width, height) {
    return {
        left: -view.x / view.zoom, top: -view.y / view.zoom,
        right: (width - view.x) / view.zoom, bottom: (height - view.y) / view.zoom,
    };
}

// Zooms by factor about the screen point (sx, sy), within least and most.
export function zoomedAt(view, sx, sy, factor, least, most) {
    const zoom = Math.min(Math.max(view.zoom * factor, least), most);
    return {zoom, x: sx - ((sx - view.x) * zoom) / view.zoom, y: sy - ((sy - view.y) * zoom) / view.zoom};
}

// A wheel's turn in pixels, whatever unit its deltaMode gives it in: a line
// as 16 pixels, a page as the window's height.
export const lineHeight = 16;
export function wheelPixels(delta, deltaMode, pageHeight) {
    return delta * [1, lineHeight, pageHeight][deltaMode];
}
