"""The canvas inside the instances of patch files, in headless Chromium with a
real pointer and keys, each scenario on a host of its own:

    canvas_subpatches.py SCENARIO CHROMEDRIVER CHROMIUM PROFILE_FOLDER CANVAS_URL

Prints "ok CHECK" or "FAIL CHECK: what went wrong" for each check of the
scenario, in order; exits 1 if any failed.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from canvas_checks import CONTROL, ENTER, Canvas  # noqa: E402
from webdriver import CheckFailed, browser, run_checks  # noqa: E402

WAIT = 10.0


def double_click(canvas, module):
    canvas.click(canvas.centre(f'[data-module="{module}"] .frame'), times=2)


def shown(canvas, names):
    """Waits for the canvas to show just the modules, with their faces."""
    canvas.wait(f"the modules {names!r}", "const shown = [...document.querySelectorAll('[data-module]')]"
                ".map(m => m.dataset.module).sort(); return JSON.stringify(shown) === JSON.stringify(arguments[0])",
                sorted(names))
    canvas.wait("their faces", "return !document.querySelector('[data-module] .face .plain')")


def value_of(canvas, pin):
    return canvas.js("return document.querySelector(`[data-pin=\"${arguments[0]}\"][data-value]`)"
                     "?.getAttribute('data-value') ?? null", pin)


def steps(canvas):
    """The breadcrumb's steps as [step, words, current], or None while it is hidden."""
    return canvas.js("const trail = document.querySelector('[data-breadcrumb]');"
                     "return trail.hidden ? null : [...trail.querySelectorAll('[data-breadcrumb-step]')]"
                     ".map(s => [s.dataset.breadcrumbStep, s.textContent, s.hasAttribute('aria-current')])")


def host_patch(canvas, query):
    return canvas.driver.execute_async(
        "fetch('/api/patch?' + arguments[0]).then(r => r.json()).then(arguments[1]);", query)


def opening(canvas, context):
    """An Integer "n" (5) into the instance "f1" of chain.patch, which holds the instance "inner" of
    amp.patch (its Inlet "in" into a Print "pr" and its Outlet "out"), and a Print "other"."""

    def a_double_click_on_a_module_that_is_no_instance_opens_its_sheet():
        canvas.drawn(modules=3, links=2)
        double_click(canvas, "other")
        canvas.wait_for_element('[data-sheet="other"]')
        if steps(canvas) is not None:
            raise CheckFailed(f"a breadcrumb on the outer patch: {steps(canvas)!r}")

    def a_double_click_on_an_instance_shows_its_patch_with_its_values_and_a_breadcrumb():
        double_click(canvas, "f1")
        shown(canvas, ["f1/in", "f1/inner", "f1/out"])
        if value_of(canvas, "f1/in.out") != "5":
            raise CheckFailed(f"the Inlet's value: {value_of(canvas, 'f1/in.out')!r}")
        if steps(canvas) != [["0", "patch", False], ["1", "f1 (chain)", True]]:
            raise CheckFailed(f"the breadcrumb: {steps(canvas)!r}")

    def a_value_sent_outside_arrives_inside_as_it_goes():
        reply = canvas.edit({"op": "value", "module": "n", "value": 7})
        if reply.get("ok") is not True:
            raise CheckFailed(f"the value: {reply!r}")
        canvas.wait("7 out of f1's Inlet", "return document.querySelector('[data-pin=\"f1/in.out\"]')"
                    "?.getAttribute('data-value') === '7'")

    def an_instance_inside_an_instance_opens_too():
        double_click(canvas, "f1/inner")
        shown(canvas, ["f1/inner/in", "f1/inner/out", "f1/inner/pr"])
        if value_of(canvas, "f1/inner/in.out") != "7":
            raise CheckFailed(f"the inner Inlet's value: {value_of(canvas, 'f1/inner/in.out')!r}")
        if [step[1] for step in steps(canvas)] != ["patch", "f1 (chain)", "f1/inner (amp)"]:
            raise CheckFailed(f"the breadcrumb: {steps(canvas)!r}")

    def a_module_inside_has_its_sheet():
        double_click(canvas, "f1/inner/pr")
        canvas.wait_for_element('[data-sheet="f1/inner/pr"]')

    def a_drag_inside_moves_the_module_in_the_file_of_its_class_and_an_undo_takes_it_back():
        before = float(canvas.frame_x("f1/inner/pr"))
        start = canvas.centre('[data-module="f1/inner/pr"] .frame')
        canvas.drag(start, (start[0] + 60, start[1]))
        canvas.wait("pr moved on the canvas", "return Number(document.querySelector("
                    "'[data-module=\"f1/inner/pr\"] .frame').getAttribute('x')) > arguments[0] + 30", before)
        files = host_patch(canvas, "faces=none")["files"]
        if [(os.path.basename(each["file"]), each["unsaved"]) for each in files] != [("amp.patch", True)]:
            raise CheckFailed(f"the files edited: {files!r}")
        canvas.wait_for_element("#toolbar[data-dirty]")
        canvas.keys(CONTROL + "z")
        canvas.wait("pr back where it was", "return Number(document.querySelector("
                    "'[data-module=\"f1/inner/pr\"] .frame').getAttribute('x')) === arguments[0]", before)

    def the_breadcrumb_goes_back_a_step_and_to_the_outer_patch():
        canvas.click(canvas.centre('[data-breadcrumb-step="1"]'))
        shown(canvas, ["f1/in", "f1/inner", "f1/out"])
        if [step[1] for step in steps(canvas)] != ["patch", "f1 (chain)"]:
            raise CheckFailed(f"the breadcrumb: {steps(canvas)!r}")
        canvas.click(canvas.centre('[data-breadcrumb-step="0"]'))
        shown(canvas, ["f1", "n", "other"])
        if steps(canvas) is not None:
            raise CheckFailed(f"a breadcrumb on the outer patch: {steps(canvas)!r}")

    return [a_double_click_on_a_module_that_is_no_instance_opens_its_sheet,
            a_double_click_on_an_instance_shows_its_patch_with_its_values_and_a_breadcrumb,
            a_value_sent_outside_arrives_inside_as_it_goes, an_instance_inside_an_instance_opens_too,
            a_module_inside_has_its_sheet,
            a_drag_inside_moves_the_module_in_the_file_of_its_class_and_an_undo_takes_it_back,
            the_breadcrumb_goes_back_a_step_and_to_the_outer_patch]


def making(canvas, context):
    """An Integer "n" (5) through the Doublers "d" and "e" into a Print "p"; d and e become the subpatch
    "quad"."""

    def two_selected_modules_become_one_instance_of_the_class_named_in_the_menu():
        shown(canvas, ["d", "e", "n", "p"])
        canvas.click(canvas.centre('[data-module="d"] .frame'))
        canvas.with_shift(canvas.click_steps(canvas.centre('[data-module="e"] .frame')))
        if canvas.selected() != ["d", "e"]:
            raise CheckFailed(f"selected: {canvas.selected()!r}")
        point = canvas.centre('[data-module="d"] .frame')
        canvas.pointer({"type": "pointerMove", "origin": "viewport", "x": point[0], "y": point[1]},
                       {"type": "pointerDown", "button": 2}, {"type": "pointerUp", "button": 2})
        canvas.wait_for_element('[data-context-menu="selection"] [data-menu-item="make subpatch"]')
        canvas.click(canvas.centre('[data-context-menu] [data-menu-item="make subpatch"]'))
        canvas.wait_for_element("[data-subpatch-name]:focus")
        canvas.keys(*"quad", ENTER)
        shown(canvas, ["n", "p", "quad1"])
        canvas.wait("quad1 selected", "return document.querySelector('[data-module=\"quad1\"]')"
                    "?.hasAttribute('data-selected')")
        links = sorted(canvas.js("return [...document.querySelectorAll('[data-link]')].map(l => l.dataset.link)"))
        if links != ["n.out quad1.in1", "quad1.out1 p.int"]:
            raise CheckFailed(f"the links: {links!r}")

    def values_flow_through_the_instance():
        canvas.edit({"op": "value", "module": "n", "value": 6})
        canvas.wait("24 out of quad1", "return document.querySelector('[data-pin=\"quad1.out1\"]')"
                    "?.getAttribute('data-value') === '24'")

    def an_undo_takes_it_all_back():
        canvas.keys(CONTROL + "z")  # the value
        canvas.keys(CONTROL + "z")
        shown(canvas, ["d", "e", "n", "p"])
        if "quad" in host_patch(canvas, "faces=none")["classes"]:
            raise CheckFailed("the palette still offers quad")

    return [two_selected_modules_become_one_instance_of_the_class_named_in_the_menu,
            values_flow_through_the_instance, an_undo_takes_it_all_back]


SCENARIOS = {scenario.__name__: scenario for scenario in [opening, making]}


def main(scenario, chromedriver, chromium, profile, url):
    with browser(chromedriver, chromium, profile) as driver:
        driver.session_call("POST", "/window/rect", {"width": 1400, "height": 1000})
        driver.session_call("POST", "/timeouts", {"script": int(WAIT * 1000)})
        canvas = Canvas(driver, url)
        driver.open(url)
        return run_checks(SCENARIOS[scenario](canvas, {}))


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
