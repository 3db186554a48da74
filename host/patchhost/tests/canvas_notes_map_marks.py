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
from canvas_checks import CONTROL, DELETE, ENTER, ESCAPE, Canvas, background_point  # noqa: E402
from webdriver import CheckFailed, browser, run_checks  # noqa: E402

WAIT = 10.0
END = "\ue010"


def right_click(canvas, point):
    canvas.pointer({"type": "pointerMove", "origin": "viewport", "x": point[0], "y": point[1]},
                   {"type": "pointerDown", "button": 2}, {"type": "pointerUp", "button": 2})


def notes(canvas, context):
    """A patch of two Integers "n" and "m" far apart and no note; the canvas adds one in the empty middle and
    saves it."""
    box = ("const b = document.querySelector(arguments[0])?.getBoundingClientRect();"
           "return b && [b.left, b.top, b.width, b.height]")

    def host_notes():
        return canvas.driver.execute_async(
            "fetch('/api/patch').then(r => r.json()).then(p => arguments[0](p.notes));")

    def wait_for_text(text):
        canvas.wait(f"the note's text {text!r} in the host",
                    "const done = arguments[arguments.length - 1];"
                    "return fetch('/api/patch').then(r => r.json()).then(p => p.notes.length === 1 &&"
                    " p.notes[0].text === arguments[0])", text)

    def note_box():
        found = canvas.js(box, '[data-note="note1"] .note-box')
        if not found:
            raise CheckFailed("no note note1")
        return [round(value) for value in found]

    def a_note_placed_from_the_menu_takes_its_text_from_the_keys():
        canvas.drawn(modules=2, links=0)
        right_click(canvas, canvas.centre("#canvas"))
        canvas.wait_for_element('[data-context-menu] [data-menu-item="add note"]')
        canvas.click(canvas.centre('[data-context-menu] [data-menu-item="add note"]'))
        canvas.wait_for_element('[data-note="note1"] .note-editor:focus')
        canvas.keys(*"first line", ENTER, *"second")
        canvas.keys(CONTROL + ENTER)
        wait_for_text("first line\nsecond")
        canvas.wait("the note shows its text", "return document.querySelector('[data-note=\"note1\"] .note-text')"
                    "?.textContent === arguments[0]", "first line\nsecond")

    def a_drag_moves_the_note_and_a_drag_of_its_corner_resizes_it():
        left, top, width, height = note_box()
        canvas.drag((left + 20, top + 10), (left + 120, top + 60))
        canvas.wait("the note moved", "const b = document.querySelector(arguments[0]).getBoundingClientRect();"
                    " return Math.abs(b.left - arguments[1]) <= 1 && Math.abs(b.top - arguments[2]) <= 1"
                    " && !document.querySelector('[data-note]').hasAttribute('transform')",
                    '[data-note="note1"] .note-box', left + 100, top + 50)
        left, top, width, height = note_box()
        corner = (left + width - 3, top + height - 3)
        canvas.drag(corner, (corner[0] + 60, corner[1] + 40))
        canvas.wait("the note resized", "const b = document.querySelector(arguments[0]).getBoundingClientRect();"
                    " return Math.abs(b.width - arguments[1]) <= 1 && Math.abs(b.height - arguments[2]) <= 1"
                    " && Math.abs(b.left - arguments[3]) <= 1",
                    '[data-note="note1"] .note-box', width + 60, height + 40, left)
        [note] = host_notes()
        if note["text"] != "first line\nsecond":
            raise CheckFailed(f"the move or resize changed the text: {note!r}")

    def a_double_click_edits_the_text_which_a_click_elsewhere_keeps_and_esc_drops():
        canvas.click(canvas.centre('[data-note="note1"] .note-text'), times=2)
        canvas.wait_for_element('[data-note="note1"] .note-editor:focus')
        canvas.keys(CONTROL + END, *" more")
        canvas.click(background_point(canvas))
        wait_for_text("first line\nsecond more")
        canvas.click(canvas.centre('[data-note="note1"] .note-text'), times=2)
        canvas.wait_for_element('[data-note="note1"] .note-editor:focus')
        canvas.keys(*"dropped", ESCAPE)
        canvas.wait_for_no_element(".note-editor")
        if host_notes()[0]["text"] != "first line\nsecond more":
            raise CheckFailed(f"Esc kept the text: {host_notes()!r}")

    def delete_removes_the_focused_note_and_undo_brings_it_back():
        canvas.click(canvas.centre('[data-note="note1"] .note-text'))
        canvas.wait_for_element('[data-note="note1"]:focus')
        canvas.keys(DELETE)
        canvas.wait_for_no_element("[data-note]")
        if canvas.count("[data-module]") != 2:
            raise CheckFailed("Delete on the note took a module")
        canvas.keys(CONTROL + "z")
        canvas.wait_for_element('[data-note="note1"]')

    def a_save_while_the_text_is_edited_keeps_it_and_writes_the_note_as_its_comment_line():
        canvas.click(canvas.centre('[data-note="note1"] .note-text'), times=2)
        canvas.wait_for_element('[data-note="note1"] .note-editor:focus')
        canvas.keys(CONTROL + END, "!", CONTROL + "s")
        canvas.wait("the saved mark gone", "return !document.getElementById('toolbar').hasAttribute('data-dirty')")
        with open(context["patch file"]) as saved:
            text = saved.read()
        [note] = host_notes()
        line = (f'# note {note["x"]:g} {note["y"]:g} {note["width"]:g} {note["height"]:g}'
                ' "first line\\nsecond more!"\n')
        if not text.endswith(line):
            raise CheckFailed(f"the saved patch: {text!r}, not ending in {line!r}")

    return [a_note_placed_from_the_menu_takes_its_text_from_the_keys,
            a_drag_moves_the_note_and_a_drag_of_its_corner_resizes_it,
            a_double_click_edits_the_text_which_a_click_elsewhere_keeps_and_esc_drops,
            delete_removes_the_focused_note_and_undo_brings_it_back,
            a_save_while_the_text_is_edited_keeps_it_and_writes_the_note_as_its_comment_line]


def minimap(canvas, context):
    """A patch of 30 Integers in a row, 9,000 units wide, which the view holds whole when it opens."""
    # The view's middle in patch units, and where the minimap's frame says a point of the map is.
    view_middle = ("const m = document.getElementById('view').getAttribute('transform')"
                   ".match(/translate\\(([^ ]+) ([^)]+)\\) scale\\(([^)]+)\\)/).slice(1).map(Number);"
                   "const b = document.getElementById('canvas').getBoundingClientRect();"
                   "return [(b.width / 2 - m[0]) / m[2], (b.height / 2 - m[1]) / m[2]];")

    def map_point(dx, dy):
        """A point of the minimap, dx and dy pixels from its middle, in the window."""
        x, y = canvas.centre("[data-minimap]")
        return x + dx, y + dy

    def expected_middle(point):
        return canvas.driver.execute_async(
            "const [x, y, done] = arguments;"
            "import('/minimap-frame.js').then((frame) => fetch('/api/patch').then(r => r.json()).then((patch) => {"
            " const box = {left: Math.min(...patch.modules.map(m => m.x)), top: Math.min(...patch.modules.map(m => m.y)),"
            "  right: Math.max(...patch.modules.map(m => m.x + m.width)),"
            "  bottom: Math.max(...patch.modules.map(m => m.y + m.height))};"
            " const map = document.querySelector('[data-minimap]').getBoundingClientRect();"
            " const at = frame.toPatch(frame.mapFrame(box, map.width - 2, map.height - 2),"
            "  {x: x - map.left - 1, y: y - map.top - 1});"
            " done([at.x, at.y]); }));", *point)

    def near(a, b, within):
        return abs(a[0] - b[0]) <= within and abs(a[1] - b[1]) <= within

    def no_map_while_the_view_holds_the_whole_patch():
        canvas.wait("the patch drawn", "return performance.getEntriesByName('canvas-drawn').length > 0")
        canvas.wait("no minimap", "const m = document.querySelector('[data-minimap]'); return m && m.hidden")

    def zoomed_in_the_map_shows_the_views_rectangle():
        canvas.keys(*("+" * 10))
        canvas.wait("the minimap", "return !document.querySelector('[data-minimap]').hidden")
        colour = canvas.js("const c = document.querySelector('[data-minimap]');"
                           "const probe = document.createElement('span'); probe.style.color = 'var(--selected)';"
                           "c.after(probe); const wanted = getComputedStyle(probe).color.match(/\\d+/g).map(Number);"
                           "probe.remove(); return wanted")
        # The view's rectangle is stroked in the selection's colour; the patch is drawn in others.
        found = canvas.js("const c = document.querySelector('[data-minimap]');"
                          "const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
                          "let n = 0; for (let i = 0; i < d.length; i += 4)"
                          " if (Math.abs(d[i] - arguments[0][0]) + Math.abs(d[i + 1] - arguments[0][1])"
                          "  + Math.abs(d[i + 2] - arguments[0][2]) < 30 && d[i + 3] > 200) ++n;"
                          "return n", colour)
        if found < 20:
            raise CheckFailed(f"the view's rectangle has {found} pixels of {colour} on the map")

    def a_press_in_the_map_takes_the_view_there_and_a_drag_pans_it_along():
        start = map_point(-60, 0)
        canvas.click(start)
        wanted = expected_middle(start)
        try:
            canvas.wait("the view at the pressed point", f"const m = (() => {{ {view_middle} }})();"
                        " return Math.abs(m[0] - arguments[0]) <= 1 && Math.abs(m[1] - arguments[1]) <= 1", *wanted)
        except CheckFailed:
            raise CheckFailed(f"the press took the view's middle to {canvas.js(view_middle)}, not {wanted}")
        end = map_point(50, 10)
        canvas.drag(start, end)
        wanted = expected_middle(end)
        middle = canvas.js(view_middle)
        if not near(middle, wanted, 1):
            raise CheckFailed(f"the drag took the view's middle to {middle}, not {wanted}")

    return [no_map_while_the_view_holds_the_whole_patch, zoomed_in_the_map_shows_the_views_rectangle,
            a_press_in_the_map_takes_the_view_there_and_a_drag_pans_it_along]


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


SCENARIOS = {scenario.__name__: scenario for scenario in [notes, minimap, thrown_call]}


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
