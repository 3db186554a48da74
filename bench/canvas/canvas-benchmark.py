"""make bench: the canvas of `patchhost edit` in headless Chromium.

    canvas-benchmark.py PATCHHOST

- "/set?" to pin: the time from a "/set?" request that the page itself
  sends to an XServer until the value is on its pin srv.int_0 on the canvas
  (its data-value), both read on the page's clock: in the demo, and in a
  patch of 5,000 modules more;
- for patches of 1,000 and 5,000 modules (Integer modules, each linked to a
  Print): the time from the page's start to the patch drawn in the page
  (the mark "canvas-drawn") and to the end of the frame that shows it
  ("canvas-shown"), and how much of it the fetch of /api/patch took;
- a structural edit (add, link, remove) that the API is asked for, until
  the page shows it (the page shows an edit when the host's event of it
  comes, whichever tab or client made it), with the longest task of the
  page's main thread meanwhile;
- a drag of one module at zoom 1, a pan at the least zoom that draws the
  faces, and a pan at the smallest zoom: per
  pointer move, the work until the scene is laid out again, and the time
  between frames;
- for grids of 5,000 and 20,000 modules, 40 to a row and close together
  (at zoom 0.31 about 1,500 modules are in view): the first draw as above;
  at several zooms, how many modules are in view, then a pan and a drag of
  a module in the middle of the view, with the time between frames and the
  longest task meanwhile; an edit made in one tab until a second tab shows
  it; and a move of every module in one step until the second tab shows it.
"""
import math
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "host", "testing"))
from edited_patch import COLUMNS, EditedPatch, demo_patch, free_port, large_patch  # noqa: E402
from webdriver import browser  # noqa: E402

SET_REQUESTS = 300
DRAG_MOVES = 240
EDIT_ROUNDS = 20
SIZES = [1000, 5000]
GRID_SIZES = [5000, 20000]
GRID_ROW = 40
GRID_PITCH = (100, 70)
GRID_ZOOMS = [1, 0.5, 0.31, 0.2]
TAB_ROUNDS = 20
WHEEL_STEP = 1.0015
# The least zoom at which the page draws the faces.
FACES_ZOOM = 0.31


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def zoom_of(driver):
    return driver.execute("return +document.getElementById('view').getAttribute('transform')"
                          ".match(/scale\\(([^)]+)\\)/)[1]")


def zoom_on(driver, x, y, zoom):
    """Wheel events over the patch point x, y until the view's zoom is about zoom."""
    for _ in range(4):
        factor = zoom / zoom_of(driver)
        if abs(factor - 1) < 0.01:
            return
        driver.execute("const [x, y, deltaY] = arguments;"
                       "const s = document.getElementById('canvas').getBoundingClientRect();"
                       "const m = document.getElementById('view').transform.baseVal.consolidate().matrix;"
                       "document.getElementById('canvas').dispatchEvent(new WheelEvent('wheel', {deltaY,"
                       " clientX: s.left + x * m.a + m.e, clientY: s.top + y * m.d + m.f, bubbles: true,"
                       " cancelable: true}));", x, y, -math.log(factor) / math.log(WHEEL_STEP))
        driver.execute_async("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")


def wait_for(driver, script):
    driver.execute_async("const [script, done] = arguments; const f = new Function(script);"
                         "const wait = () => f() ? done() : setTimeout(wait, 10); wait();", script)


SET_TO_PIN = """
const [url, count, done] = arguments;
const modules = document.getElementById("modules");
const times = [];
for (let i = 0; i < count; i++) {
  const value = String(100000 + i);
  const seen = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      const pin = document.querySelector('[data-pin="srv.int_0"][data-value]');
      if (pin && pin.dataset.value === value) {
        observer.disconnect();
        resolve(performance.now());
      }
    });
    observer.observe(modules, {attributes: true, attributeFilter: ["data-value"], subtree: true, childList: true});
  });
  const start = performance.now();
  fetch(url + value, {mode: "no-cors", cache: "no-store"}).catch(() => {});
  times.push((await seen) - start);
}
done(times);
"""

FIRST_DRAW = """
const done = arguments[0];
const wait = () => {
  const drawn = performance.getEntriesByName("canvas-drawn")[0];
  const shown = performance.getEntriesByName("canvas-shown")[0];
  const patch = performance.getEntriesByType("resource").find((entry) => new URL(entry.name).pathname === "/api/patch");
  if (drawn && shown && patch)
    done([drawn.startTime, shown.startTime, patch.responseEnd - patch.startTime, patch.encodedBodySize,
          patch.decodedBodySize, document.querySelectorAll("[data-module]").length]);
  else setTimeout(wait, 10);
};
wait();
"""

# Each edit through the API until the page shows it; the longest task of
# the main thread over all of them.
EDITS = """
const [rounds, done] = arguments;
const longest = {value: 0};
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) longest.value = Math.max(longest.value, entry.duration);
}).observe({type: "longtask"});
const svg = document.getElementById("canvas").getBoundingClientRect();
const view = document.getElementById("view").transform.baseVal.consolidate().matrix;
const x = Math.round((svg.width / 2 - view.e) / view.a), y = Math.round((svg.height / 2 - view.f) / view.d);
const edit = (body) => fetch("/api/edit", {method: "POST", headers: {"Content-Type": "application/json"},
                                           body: JSON.stringify(body)});
const shown = (test) => new Promise((resolve) => {
  if (test()) return resolve(performance.now());
  const observer = new MutationObserver(() => {
    if (test()) { observer.disconnect(); resolve(performance.now()); }
  });
  observer.observe(document.getElementById("view"), {childList: true, subtree: true});
});
const times = {add: [], link: [], remove: []};
const has = (selector) => () => !!document.querySelector(selector);
const hasNo = (selector) => () => !document.querySelector(selector);
for (let i = 0; i < rounds; i++) {
  const a = `bencha${i}`, p = `benchp${i}`;
  let start = performance.now();
  edit({op: "add", class: "Integer", name: a, x, y});
  times.add.push((await shown(has(`[data-module="${a}"]`))) - start);
  await edit({op: "add", class: "Print", name: p, x: x + 150, y});
  await shown(has(`[data-module="${p}"]`));
  start = performance.now();
  edit({op: "link", from: `${a}.out`, to: `${p}.int`});
  times.link.push((await shown(has(`[data-link="${a}.out ${p}.int"]`))) - start);
  start = performance.now();
  edit({op: "remove", module: p});
  times.remove.push((await shown(hasNo(`[data-module="${p}"]`))) - start);
  await edit({op: "remove", module: a});
  await shown(hasNo(`[data-module="${a}"]`));
}
setTimeout(() => done([times, longest.value]), 100);
"""

# Pointer events as the mouse sends them, one move a frame; the work of a
# move ends once the scene is laid out again.
GESTURE = """
const [selector, moves, done] = arguments;
const target = document.querySelector(selector);
const box = target.getBoundingClientRect();
let longest = 0;
const tasks = new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) longest = Math.max(longest, entry.duration);
});
tasks.observe({type: "longtask"});
const at = (step) => ({clientX: box.left + 10 + step, clientY: box.top + 10 + step / 2, pointerId: 1,
                       pointerType: "mouse", isPrimary: true, bubbles: true, button: 0, buttons: 1});
target.dispatchEvent(new PointerEvent("pointerdown", at(0)));
const work = [];
const intervals = [];
let last = null;
let step = 0;
const tick = (now) => {
  if (last !== null) intervals.push(now - last);
  last = now;
  step += 1;
  const start = performance.now();
  target.dispatchEvent(new PointerEvent("pointermove", at(step)));
  target.getBoundingClientRect();
  work.push(performance.now() - start);
  if (step < moves) requestAnimationFrame(tick);
  else {
    target.dispatchEvent(new PointerEvent("pointerup", at(step)));
    setTimeout(() => {
      tasks.disconnect();
      done([work, intervals, longest]);
    }, 100);
  }
};
requestAnimationFrame(tick);
"""


def row(name, values, unit="ms"):
    print(f"{name:44} {percentile(values, 0.5):8.2f} {percentile(values, 0.95):8.2f} "
          f"{percentile(values, 0.99):8.2f} {max(values):8.2f}")


def header(title):
    print(f"{title:44} {'p50 ms':>8} {'p95 ms':>8} {'p99 ms':>8} {'max ms':>8}")


def measure_set_to_pin(patchhost, driver, modules):
    server_port = free_port()
    text = demo_patch(server_port) if not modules else large_patch(modules, server_port)
    with EditedPatch(patchhost, text) as edited:
        driver.open(edited.url)
        wait_for(driver, "return !!document.querySelector('[data-module=\"srv\"], #overview:not([hidden])')")
        if modules:
            zoom_on(driver, 100, -240, 1)
        wait_for(driver, "return !!document.querySelector('[data-pin=\"srv.int_0\"][data-value]')")
        return driver.execute_async(SET_TO_PIN, f"http://127.0.0.1:{server_port}/set?i0=", SET_REQUESTS)


def measure_large_patch(patchhost, driver, modules):
    with EditedPatch(patchhost, large_patch(modules)) as edited:
        driver.open(edited.url)
        drawn, shown, fetched, encoded, decoded, count = driver.execute_async(FIRST_DRAW)
        # A drag at zoom 1 of a module in the middle of the patch.
        middle = f"integer{modules // 4 + COLUMNS // 2}"
        index = modules // 4 + COLUMNS // 2
        zoom_on(driver, 20 + (index % COLUMNS) * 250 + 40, 20 + (index // COLUMNS) * 80 + 20, 1)
        wait_for(driver, f"return !!document.querySelector('[data-module=\"{middle}\"]')")
        drag = driver.execute_async(GESTURE, f'[data-module="{middle}"] .frame', DRAG_MOVES)
        edits, longest = driver.execute_async(EDITS, EDIT_ROUNDS)
        zoom_on(driver, 2500, 1000, FACES_ZOOM)
        faces_pan = driver.execute_async(GESTURE, "#canvas", DRAG_MOVES)
        zoom_on(driver, 0, 0, 0.0001)
        pan = driver.execute_async(GESTURE, "#canvas", DRAG_MOVES)
        zoom = zoom_of(driver)
    print()
    drawing = f"{count} module elements in the page" if count else "drawn as the overview"
    print(f"The canvas with {modules} modules and {modules // 2} links, fitted to the view at first ({drawing})")
    print(f"first shown: in the page {drawn:.1f} ms, shown {shown:.1f} ms after the page's start (target under 1 s);"
          f" of that, GET /api/patch {fetched:.1f} ms ({decoded / 1024:.0f} KiB, {encoded / 1024:.0f} KiB as sent)")
    header(f"an edit shown, {EDIT_ROUNDS} of each")
    for name, values in edits.items():
        row(name, values)
    tasks = f"{longest:.1f} ms" if longest else "none over 50 ms"
    print(f"longest task of the main thread meanwhile: {tasks} (target p50 under 50 ms, no task over 50 ms)")
    header(f"{DRAG_MOVES} moves, one a frame")
    for name, (work, intervals, _) in [("drag of a module at zoom 1", drag), (f"pan at zoom {FACES_ZOOM}", faces_pan),
                                    (f"pan at the least zoom ({zoom:.3f})", pan)]:
        row(f"{name}: work", work)
        row(f"{name}: frames", intervals)
    print("target p95 between frames at most 17 ms")


def grid_patch(modules):
    """Integer modules, each linked to a Print beside it, GRID_ROW modules
    to a row and close together."""
    lines = []
    pairs = modules // 2
    for index in range(pairs):
        x, y = grid_place(2 * index)
        lines += [f"module integer{index} Integer {x} {y} 80 40", f"  value {index}",
                  f"module print{index} Print {x + GRID_PITCH[0]} {y} 90 60"]
    lines += [f"link integer{index}.out print{index}.int" for index in range(pairs)]
    return "\n".join(lines) + "\n"


def grid_place(number):
    """Where the grid's module number (in the order of its rows) is."""
    return 20 + (number % GRID_ROW) * GRID_PITCH[0], 20 + (number // GRID_ROW) * GRID_PITCH[1]


def grid_count_in(box, modules):
    """How many of the grid's modules touch the patch box (left, top, right, bottom)."""
    left, top, right, bottom = box
    count = 0
    for number in range(modules):
        x, y = grid_place(number)
        width, height = (80, 40) if number % 2 == 0 else (90, 60)
        count += x <= right and x + width >= left and y <= bottom and y + height >= top
    return count


VIEW_BOX = """
const s = document.getElementById('canvas').getBoundingClientRect();
const m = document.getElementById('view').transform.baseVal.consolidate().matrix;
return [-m.e / m.a, -m.f / m.d, (s.width - m.e) / m.a, (s.height - m.f) / m.d, s.left, s.top, s.width, s.height,
        m.a, m.e, m.f];
"""

# Pointer events as the mouse sends them, one move a frame, from a point of
# the window in a direction; the time between frames and the longest task.
GRID_GESTURE = """
const [x, y, dx, dy, moves, done] = arguments;
const target = document.getElementById("canvas");
const at = (step) => ({clientX: x + dx * step, clientY: y + dy * step, pointerId: 1, pointerType: "mouse",
                       isPrimary: true, bubbles: true, button: 0, buttons: 1});
let longest = 0;
const tasks = new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) longest = Math.max(longest, entry.duration);
});
tasks.observe({type: "longtask"});
target.dispatchEvent(new PointerEvent("pointerdown", at(0)));
const intervals = [];
let last = null;
let step = 0;
const tick = (now) => {
  if (last !== null) intervals.push(now - last);
  last = now;
  step += 1;
  target.dispatchEvent(new PointerEvent("pointermove", at(step)));
  if (step < moves) requestAnimationFrame(tick);
  else {
    target.dispatchEvent(new PointerEvent("pointerup", at(step)));
    setTimeout(() => {
      tasks.disconnect();
      done([intervals, longest]);
    }, 100);
  }
};
requestAnimationFrame(tick);
"""

# In the second tab: told on the channel what to wait for, it says when the
# page shows it, on the clock that both tabs share.
TAB_WATCHER = """
const channel = new BroadcastChannel("canvas-benchmark");
const shows = {
  module: ({name, x}) => {
    const face = document.querySelector(`[data-module="${name}"] .face`);
    return face && (x === undefined || Math.abs(face.getBBox().x - x) < 0.5);
  },
  gone: ({name}) => !document.querySelector(`[data-module="${name}"]`),
};
channel.onmessage = ({data}) => {
  const shown = () => shows[data.test](data);
  const answer = () => channel.postMessage({shown: performance.timeOrigin + performance.now()});
  if (shown()) return answer();
  const observer = new MutationObserver(() => {
    if (shown()) { observer.disconnect(); answer(); }
  });
  observer.observe(document.getElementById("view"), {childList: true, subtree: true});
  channel.postMessage({watching: true});
};
"""

# In the first tab: each edit sent until the second tab shows it.
TAB_EDITS = """
const [rounds, x, y, moved, movedX, done] = arguments;
const channel = new BroadcastChannel("canvas-benchmark");
const next = () => new Promise((resolve) => { channel.onmessage = ({data}) => resolve(data); });
const edit = (body) => fetch("/api/edit", {method: "POST", headers: {"Content-Type": "application/json"},
                                           body: JSON.stringify(body)});
const shownInTheOther = async (watch, body) => {
  let reply = next();
  channel.postMessage(watch);
  reply = await reply;
  if (reply.shown) return 0;
  reply = next();
  const start = performance.timeOrigin + performance.now();
  edit(body);
  return (await reply).shown - start;
};
const times = {add: [], remove: [], move: []};
for (let i = 0; i < rounds; i++) {
  const name = `benchtab${i}`;
  times.add.push(await shownInTheOther({test: "module", name}, {op: "add", class: "Integer", name, x, y}));
  times.remove.push(await shownInTheOther({test: "gone", name}, {op: "remove", module: name}));
}
const names = [];
for (let i = 0; i < moved / 2; i++) names.push(`integer${i}`, `print${i}`);
for (let i = 0; i < 6; i++) {
  const dx = i % 2 ? -10 : 10;
  times.move.push(await shownInTheOther({test: "module", name: "integer0", x: movedX + (i % 2 ? 0 : 10)},
                                        {op: "move", modules: names, dx, dy: 0}));
}
done(times);
"""


def view_box(driver):
    return driver.execute(VIEW_BOX)


def grid_views(driver, modules):
    """At each zoom: the modules in view, a pan and a drag of a module in the
    middle of the view (where the page draws modules one by one)."""
    rows = (modules + GRID_ROW - 1) // GRID_ROW
    middle_y = 20 + rows // 2 * GRID_PITCH[1]
    results = []
    for zoom in GRID_ZOOMS + [None]:
        if zoom is None:
            driver.execute("document.querySelector('[data-action=\"fit\"]').click()")
            driver.execute_async("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
            zoom = zoom_of(driver)
            start = None
        else:
            zoom_on(driver, 0, middle_y, zoom)
            # The left edge of the grid near the window's left: a pan starts
            # on the background there.
            left, top, right, bottom, sx, sy, width, height, scale, ex, ey = view_box(driver)
            start = (sx + ex + -20 * scale, sy + ey + middle_y * scale)
            driver.execute_async(GRID_GESTURE, start[0], start[1], (sx + 10 - start[0]) / 10,
                                 (sy + height / 2 - start[1]) / 10, 10)
        left, top, right, bottom, sx, sy, width, height, scale, ex, ey = view_box(driver)
        in_view = grid_count_in((left, top, right, bottom), modules)
        if start is None:
            start = (sx + 5, sy + 5)
        else:
            start = (sx + 10, sy + height / 2)
        pan = driver.execute_async(GRID_GESTURE, start[0], start[1], 0.25, -1, DRAG_MOVES)
        # An Integer near the middle of the view, away from its pin.
        middle_x, middle_y_now = (left + right) / 2, (top + bottom) / 2
        column = max(0, min(GRID_ROW - 2, int((middle_x - 20) / GRID_PITCH[0]) // 2 * 2))
        row = max(0, int((middle_y_now - 20) / GRID_PITCH[1]))
        x, y = grid_place(row * GRID_ROW + column)
        client = (sx + ex + (x + 30) * scale, sy + ey + (y + 20) * scale)
        drawn = driver.execute("const [x, y] = arguments; return !!document.elementFromPoint(x, y)"
                               "?.closest('[data-module]')", *client)
        drag = driver.execute_async(GRID_GESTURE, client[0], client[1], 1, 0.5, DRAG_MOVES) if drawn else None
        results.append((zoom, in_view, pan, drag))
    return results


def measure_grid(patchhost, driver, modules):
    with EditedPatch(patchhost, grid_patch(modules)) as edited:
        driver.open(edited.url)
        drawn, shown, fetched, encoded, decoded, count = driver.execute_async(FIRST_DRAW)
        views = grid_views(driver, modules)
        first_tab = driver.session_call("GET", "/window")
        second_tab = driver.session_call("POST", "/window/new", {"type": "window"})["handle"]
        driver.session_call("POST", "/window", {"handle": second_tab})
        driver.session_call("POST", "/window/rect", {"width": 1400, "height": 1000})
        driver.open(edited.url)
        driver.execute_async(FIRST_DRAW)
        zoom_on(driver, 60, 40, 1)
        wait_for(driver, "return !!document.querySelector('[data-module=\"integer0\"] .face')")
        driver.execute(TAB_WATCHER)
        left, top, right, bottom = view_box(driver)[:4]
        driver.session_call("POST", "/window", {"handle": first_tab})
        tabs = driver.execute_async(TAB_EDITS, TAB_ROUNDS, round((left + right) / 2), round((top + bottom) / 2),
                                    modules, grid_place(0)[0])
        driver.session_call("POST", "/window", {"handle": second_tab})
        driver.session_call("DELETE", "/window")
        driver.session_call("POST", "/window", {"handle": first_tab})
    print()
    print(f"A grid of {modules} modules, {GRID_ROW} to a row, and {modules // 2} links, fitted to the view at first")
    print(f"first shown: in the page {drawn:.1f} ms, shown {shown:.1f} ms after the page's start (target under 1 s);"
          f" of that, GET /api/patch {fetched:.1f} ms ({decoded / 1024:.0f} KiB, {encoded / 1024:.0f} KiB as sent)")
    header(f"{DRAG_MOVES} moves, one a frame: between frames")
    for zoom, in_view, pan, drag in views:
        for name, gesture in [("pan", pan), ("drag of a module", drag)]:
            if gesture is None:
                print(f"{name} at zoom {zoom:.3f}: no module drawn on its own to drag")
                continue
            intervals, longest = gesture
            row(f"{name}, zoom {zoom:.3f}, {in_view} in view", intervals)
            print(f"{'':44} longest task {longest:.1f} ms" if longest else f"{'':44} no task over 50 ms")
    print("target p95 between frames at most 17 ms, no task over 50 ms")
    header(f"shown in a second tab ({TAB_ROUNDS} of each, 6 moves)")
    for name, values in tabs.items():
        row(name if name != "move" else f"move of all {modules}", values)
    print(f"target: an edit p50 under 20 ms, a move of all {modules} under 200 ms")


def main(patchhost):
    chromium, chromedriver = shutil.which("chromium"), shutil.which("chromedriver")
    if not chromium or not chromedriver:
        print("The canvas in Chromium: not installed (chromium and chromedriver)")
        return 0
    with tempfile.TemporaryDirectory(prefix="canvas-benchmark-profile-") as profile:
        with browser(chromedriver, chromium, profile) as driver:
            driver.session_call("POST", "/timeouts", {"script": 300000})
            driver.session_call("POST", "/window/rect", {"width": 1400, "height": 1000})
            print(f'"/set?" to its value on a canvas pin, {SET_REQUESTS} requests one after the other;'
                  " target p50 under 20 ms")
            header("")
            row("srv.int_0 of the demo", measure_set_to_pin(patchhost, driver, 0))
            row(f"srv.int_0 beside {SIZES[-1]} modules", measure_set_to_pin(patchhost, driver, SIZES[-1]))
            for modules in SIZES:
                measure_large_patch(patchhost, driver, modules)
            for modules in GRID_SIZES:
                measure_grid(patchhost, driver, modules)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
