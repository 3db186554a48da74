"""The canvas's notes, its minimap and the marks of modules whose code threw,
in headless Chromium with a real pointer and keys, each scenario on a host
of its own:

    canvas_notes_map_marks.py SCENARIO CHROMEDRIVER CHROMIUM PROFILE_FOLDER CANVAS_URL PATCH_FILE

Prints "ok CHECK" or "FAIL CHECK: what went wrong" for each check of the
scenario, in order; exits 1 if any failed.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from canvas_checks import CONTROL, DELETE, ENTER, ESCAPE, Canvas  # noqa: E402
from webdriver import CheckFailed, browser, run_checks  # noqa: E402

WAIT = 10.0


def thrown_call(canvas, context):
    """A patch of an Integer "n" linked to a ThrowsInEngine "e", which threw as n sent its value at start,
    and a ThrowsInUpdateProperty "u" of the tests' plug-in."""
    engine_fault = "e (ThrowsInEngine) threw in engine(in): bad factor"

    def mark_of(module):
        return canvas.js("const m = document.querySelector(`[data-module=\"${arguments[0]}\"] [data-error]`);"
                         "return m && [m.getAttribute('data-error'), m.querySelector('title').textContent]",
                         module)

    def a_module_whose_code_threw_at_start_is_marked_with_the_line():
        canvas.drawn(modules=3, links=1)
        if mark_of("e") != [engine_fault, engine_fault]:
            raise CheckFailed(f"the mark of e: {mark_of('e')!r}")
        for clean in ("n", "u"):
            if mark_of(clean):
                raise CheckFailed(f"{clean} is marked: {mark_of(clean)!r}")

    def a_module_whose_code_throws_later_is_marked_at_once():
        refused = canvas.edit({"op": "property", "module": "u", "name": "level", "value": 3})
        fault = "u (ThrowsInUpdateProperty) threw in updateProperty(level): levels are read-only"
        if refused.get("error") != fault:
            raise CheckFailed(f"the edit: {refused!r}")
        canvas.wait("the mark on u", "const m = document.querySelector('[data-module=\"u\"] [data-error]');"
                    " return m && m.getAttribute('data-error') === arguments[0]", fault)

    return [a_module_whose_code_threw_at_start_is_marked_with_the_line,
            a_module_whose_code_throws_later_is_marked_at_once]


SCENARIOS = {scenario.__name__: scenario for scenario in [thrown_call]}


def main(scenario, chromedriver, chromium, profile, url, patch_file):
    context = {"patch file": patch_file}
    with browser(chromedriver, chromium, profile) as driver:
        driver.session_call("POST", "/window/rect", {"width": 1400, "height": 1000})
        driver.session_call("POST", "/timeouts", {"script": int(WAIT * 1000)})
        canvas = Canvas(driver, url)
        driver.open(url)
        return run_checks(SCENARIOS[scenario](canvas, context))


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
