// The minimap's arithmetic, apart from the DOM: the patch's box (with a
// margin) scaled to fit the map, kept in proportion and centred in it;
// points between the map's pixels and the patch's units; the view's
// rectangle on the map; and the pan that puts a patch point in the middle
// of the view. Boxes are {left, top, right, bottom}, in patch units.

export const mapMargin = 0.05;  // of the patch's larger side, about it

// The map of the patch's box on a map of width by height pixels.
export function mapFrame(patchBox, width, height) {
    const margin = Math.max(patchBox.right - patchBox.left, patchBox.bottom - patchBox.top, 1) * mapMargin;
    const left = patchBox.left - margin;
    const top = patchBox.top - margin;
    const spanX = patchBox.right - patchBox.left + 2 * margin;
    const spanY = patchBox.bottom - patchBox.top + 2 * margin;
    const scale = Math.min(width / spanX, height / spanY);
    return {left, top, scale, offsetX: (width - spanX * scale) / 2, offsetY: (height - spanY * scale) / 2};
}

export const toMap = (frame, point) => ({
    x: frame.offsetX + (point.x - frame.left) * frame.scale,
    y: frame.offsetY + (point.y - frame.top) * frame.scale,
});

export const toPatch = (frame, point) => ({
    x: frame.left + (point.x - frame.offsetX) / frame.scale,
    y: frame.top + (point.y - frame.offsetY) / frame.scale,
});

// The view's box as a rectangle of the map: {x, y, width, height}.
export function viewRectangle(frame, viewBox) {
    const corner = toMap(frame, {x: viewBox.left, y: viewBox.top});
    return {x: corner.x, y: corner.y, width: (viewBox.right - viewBox.left) * frame.scale,
            height: (viewBox.bottom - viewBox.top) * frame.scale};
}

// The screen pixels to pan by (as view.panBy takes them) for the view's
// box to have the patch point in its middle, at the zoom.
export function panToCentre(viewBox, point, zoom) {
    return {
        dx: ((viewBox.left + viewBox.right) / 2 - point.x) * zoom,
        dy: ((viewBox.top + viewBox.bottom) / 2 - point.y) * zoom,
    };
}

// Whether the patch reaches beyond the view: only then is there a map.
export const isBeyondView = (patchBox, viewBox) => Boolean(patchBox) &&
    (patchBox.left < viewBox.left || patchBox.top < viewBox.top ||
     patchBox.right > viewBox.right || patchBox.bottom > viewBox.bottom);
