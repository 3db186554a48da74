"""make bench: the canvas of `patchhost edit` in headless Chromium.

    canvas-benchmark.py PATCHHOST

- "/set?" to pin: the time from a "/set?" request that the page itself
  sends to the XServer of the demo until the value is on the pin
  srv.int_0 of the canvas (its data-value), both read on the page's clock;
- 1,000 modules (500 Integer modules, each linked to a Print): the time from
  the page's start to the patch drawn in the page (the mark
  "canvas-drawn") and to the end of the frame that shows it ("canvas-shown"),
  and how much of it the fetch of /api/patch took;
  then a drag of one module: per pointer move, the work until the moved
  module and its links are laid out, and the time between frames.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "host", "testing"))
from edited_patch import EditedPatch, demo_patch, free_port  # noqa: E402
from webdriver import browser  # noqa: E402

SET_REQUESTS = 300
DRAG_MOVES = 240
PAIRS = 500
COLUMNS = 20


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def large_patch():
    lines = []
    for index in range(PAIRS):
        x = 20 + (index % COLUMNS) * 250
        y = 20 + (index // COLUMNS) * 80
        lines += [f"module integer{index} Integer {x} {y} 80 40", f"  value {index}",
                  f"module print{index} Print {x + 120} {y} 90 60"]
    lines += [f"link integer{index}.out print{index}.int" for index in range(PAIRS)]
    return "\n".join(lines) + "\n"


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
  const patch = performance.getEntriesByType("resource").find((entry) => entry.name.endsWith("/api/patch"));
  if (drawn && shown && patch)
    done([drawn.startTime, shown.startTime, patch.responseEnd - patch.startTime, patch.encodedBodySize,
          patch.decodedBodySize, document.querySelectorAll("[data-module]").length]);
  else setTimeout(wait, 10);
};
wait();
"""

# Pointer events as the mouse sends them, one move a frame; the work of a
# move ends once the moved module's box is laid out again.
DRAG = """
const [moves, done] = arguments;
const frame = document.querySelector('[data-module="integer210"] .frame');
const box = frame.getBoundingClientRect();
const at = (dx) => ({clientX: box.left + 10 + dx, clientY: box.top + 10, pointerId: 1, pointerType: "mouse",
                     isPrimary: true, bubbles: true, button: 0, buttons: 1});
frame.dispatchEvent(new PointerEvent("pointerdown", at(0)));
const work = [];
const intervals = [];
let last = null;
let step = 0;
const tick = (now) => {
  if (last !== null) intervals.push(now - last);
  last = now;
  step += 1;
  const start = performance.now();
  frame.dispatchEvent(new PointerEvent("pointermove", at(step)));
  frame.getBoundingClientRect();
  work.push(performance.now() - start);
  if (step < moves) requestAnimationFrame(tick);
  else done([work, intervals]);
};
requestAnimationFrame(tick);
"""


def measure_set_to_pin(patchhost, driver):
    server_port = free_port()
    with EditedPatch(patchhost, demo_patch(server_port)) as edited:
        driver.open(edited.url)
        driver.execute_async("const done = arguments[0]; const wait = () => "
                             "document.querySelector('[data-pin=\"srv.int_0\"][data-value]') ? done() : "
                             "setTimeout(wait, 10); wait();")
        times = driver.execute_async(SET_TO_PIN, f"http://127.0.0.1:{server_port}/set?i0=", SET_REQUESTS)
    print(f'"/set?" to its value on a canvas pin, {SET_REQUESTS} requests one after the other; target p50 under 20 ms')
    print(f"{'':28} {'p50 ms':>8} {'p90 ms':>8} {'p99 ms':>8} {'max ms':>8}")
    print(f"{'srv.int_0 of the demo':28} {percentile(times, 0.5):8.2f} {percentile(times, 0.9):8.2f} "
          f"{percentile(times, 0.99):8.2f} {max(times):8.2f}")


def measure_large_patch(patchhost, driver):
    with EditedPatch(patchhost, large_patch()) as edited:
        driver.open(edited.url)
        drawn, shown, fetched, encoded, decoded, count = driver.execute_async(FIRST_DRAW)
        work, intervals = driver.execute_async(DRAG, DRAG_MOVES)
    print()
    print(f"The canvas with {count} modules and {PAIRS} links; target under 16 ms a frame of a drag")
    print(f"first draw: in the page {drawn:.1f} ms, shown {shown:.1f} ms after the page's start;"
          f" of that, GET /api/patch {fetched:.1f} ms ({decoded / 1024:.0f} KiB, {encoded / 1024:.0f} KiB as sent)")
    print(f"{'drag, ' + str(DRAG_MOVES) + ' moves, one a frame':28} {'p50 ms':>8} {'p90 ms':>8} {'p99 ms':>8} {'max ms':>8}")
    for name, values in [("work of a move", work), ("time between frames", intervals)]:
        print(f"{name:28} {percentile(values, 0.5):8.2f} {percentile(values, 0.9):8.2f} "
              f"{percentile(values, 0.99):8.2f} {max(values):8.2f}")


def main(patchhost):
    chromium, chromedriver = shutil.which("chromium"), shutil.which("chromedriver")
    if not chromium or not chromedriver:
        print("The canvas in Chromium: not installed (chromium and chromedriver)")
        return 0
    with tempfile.TemporaryDirectory(prefix="canvas-benchmark-profile-") as profile:
        with browser(chromedriver, chromium, profile) as driver:
            driver.session_call("POST", "/timeouts", {"script": 300000})
            driver.session_call("POST", "/window/rect", {"width": 1400, "height": 1000})
            measure_set_to_pin(patchhost, driver)
            measure_large_patch(patchhost, driver)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
