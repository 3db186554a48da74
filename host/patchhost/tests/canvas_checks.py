"""The canvas of a running `patchhost edit` of the demo patch, used in
headless Chromium as a person would: pointer drags, clicks, keys, the wheel
and the clipboard. Each scenario runs in a browser of its own, on a host of
its own, so that one that fails leaves the others be.

    canvas_checks.py SCENARIO CHROMEDRIVER CHROMIUM PROFILE_FOLDER CANVAS_URL SERVER_PORT PATCH_FILE PATCHHOST

Prints "ok CHECK" or "FAIL CHECK: what went wrong" for each check of the
scenario, in order (a later check builds on what the earlier ones did), and
"added NAME" for the module that the palette added. Exits 1 if any failed.
The scenario "connection" starts hosts of its own with PATCHHOST.
"""
import math
import os
import socket
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from edited_patch import EditedPatch, demo_patch  # noqa: E402
from webdriver import ELEMENT_KEY, CheckFailed, browser, run_checks  # noqa: E402
from webdriver import wait_for as wait_until  # noqa: E402

WAIT = 10.0
# The host names a module that holds the patch after 2 s; a loaded machine
# (the sanitizers) takes a while more to tell the page.
HELD_WAIT = 40.0
RED = "#dc2828"
GREEN = "#28aa3c"
CONTROL = "\ue009"
SHIFT = "\ue008"
DELETE = "\ue017"
ENTER = "\ue007"
ESCAPE = "\ue00c"
RIGHT = "\ue014"
DOWN = "\ue015"


class Canvas:
    """One browser, its tabs on the canvas, and the pointer and keys."""

    def __init__(self, driver, url):
        self.driver = driver
        self.url = url

    def js(self, script, *arguments):
        return self.driver.execute(script, *arguments)

    def wait(self, what, script, *arguments, timeout=WAIT):
        return wait_until(what, lambda: self.js(script, *arguments), timeout)

    def wait_for_element(self, selector):
        self.wait(selector, "return !!document.querySelector(arguments[0])", selector)

    def wait_for_no_element(self, selector):
        self.wait(f"no {selector}", "return !document.querySelector(arguments[0])", selector)

    def count(self, selector):
        return self.js("return document.querySelectorAll(arguments[0]).length", selector)

    def centre(self, selector):
        """The element's centre in the viewport, in whole pixels."""
        box = self.js("const b = document.querySelector(arguments[0])?.getBoundingClientRect();"
                      "return b && [b.left + b.width / 2, b.top + b.height / 2]", selector)
        if not box:
            raise CheckFailed(f"no element {selector}")
        return round(box[0]), round(box[1])

    def on_path(self, selector, share=0.5):
        """A point of the path, share of the way along it, in the viewport."""
        point = self.js("const p = document.querySelector(arguments[0]);"
                        "if (!p) return null;"
                        "const at = p.getPointAtLength(p.getTotalLength() * arguments[1]);"
                        "const m = p.getScreenCTM();"
                        "return [at.x * m.a + at.y * m.c + m.e, at.x * m.b + at.y * m.d + m.f];", selector, share)
        if not point:
            raise CheckFailed(f"no path {selector}")
        return round(point[0]), round(point[1])

    def pointer(self, *actions):
        self.driver.perform({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                             "actions": list(actions)})

    def drag_steps(self, start, end):
        return [{"type": "pointerMove", "origin": "viewport", "x": start[0], "y": start[1]},
                {"type": "pointerDown", "button": 0},
                {"type": "pointerMove", "origin": "viewport", "duration": 60,
                 "x": (start[0] + end[0]) // 2, "y": (start[1] + end[1]) // 2},
                {"type": "pointerMove", "origin": "viewport", "duration": 60, "x": end[0], "y": end[1]},
                {"type": "pointerUp", "button": 0}]

    def drag(self, start, end):
        self.pointer(*self.drag_steps(start, end))

    def click_steps(self, point, times=1):
        steps = [{"type": "pointerMove", "origin": "viewport", "x": point[0], "y": point[1]}]
        for _ in range(times):
            steps += [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        return steps

    def click(self, point, times=1):
        self.pointer(*self.click_steps(point, times))

    def with_shift(self, steps):
        """The pointer's steps with Shift held from before the first to after the last."""
        pointer = [{"type": "pause", "duration": 0}] + steps + [{"type": "pause", "duration": 0}]
        keys = ([{"type": "keyDown", "value": SHIFT}] + [{"type": "pause", "duration": 0}] * len(steps) +
                [{"type": "keyUp", "value": SHIFT}])
        self.driver.perform({"type": "key", "id": "keyboard", "actions": keys},
                            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                             "actions": pointer})

    def keys(self, *chords):
        """Each chord a string of keys pressed together, released in reverse."""
        steps = []
        for chord in chords:
            steps += [{"type": "keyDown", "value": key} for key in chord]
            steps += [{"type": "keyUp", "value": key} for key in reversed(chord)]
        self.driver.perform({"type": "key", "id": "keyboard", "actions": steps})

    def type_into(self, selector, text, clear=True):
        field = self.driver.find(selector)[ELEMENT_KEY]
        if clear:
            self.driver.session_call("POST", f"/element/{field}/clear", {})
        self.driver.session_call("POST", f"/element/{field}/value", {"text": text})

    def face_holds(self, module, text):
        return self.js("return document.querySelector(`[data-module=\"${arguments[0]}\"] .face`)"
                       "?.innerHTML.includes(arguments[1]) ?? false", module, text)

    def frame_x(self, module):
        return self.js("return document.querySelector(`[data-module=\"${arguments[0]}\"] .frame`)"
                       "?.getAttribute('x')", module)

    def frame_place(self, module):
        return self.js("const f = document.querySelector(`[data-module=\"${arguments[0]}\"] .frame`);"
                       "return f && [f.getAttribute('x'), f.getAttribute('y')]", module)

    def selected(self):
        return sorted(self.js("return [...document.querySelectorAll('[data-selected]')]"
                              ".map(n => n.dataset.module ?? n.dataset.link)"))

    def modules(self):
        return sorted(self.js("return [...document.querySelectorAll('[data-module]')].map(m => m.dataset.module)"))

    def notice(self):
        return self.js("return document.getElementById('notice').textContent")

    def new_tab(self):
        handle = self.driver.session_call("POST", "/window/new", {"type": "tab"})["handle"]
        self.switch(handle)
        self.driver.open(self.url)
        return handle

    def switch(self, handle):
        self.driver.session_call("POST", "/window", {"handle": handle})

    def edit(self, operation):
        """An edit through the API, as another client would make it."""
        return self.driver.execute_async(
            "const [body, done] = arguments;"
            "fetch('/api/edit', {method: 'POST', headers: {'Content-Type': 'application/json'},"
            " body: JSON.stringify(body)}).then(r => r.json()).then(done, (e) => done({error: String(e)}));",
            operation)

    def drawn(self, modules=5, links=7):
        """The modules drawn with their faces, which the page reads after the patch."""
        self.wait(f"{modules} modules with their faces and {links} links",
                  "return document.querySelectorAll('[data-module]').length === arguments[0] &&"
                  " !document.querySelector('[data-module] .face .plain') &&"
                  " document.querySelectorAll('[data-link]').length === arguments[1]", modules, links)


# The least contrast of the canvas's texts, pins and links with what is
# behind them, by WCAG's relative luminance: behind an element is the last
# face's filled shape before it that holds its centre (a pin's square is not
# one), or else the stage; a pin is the face's square under a pin's element
# (the XServer's state is a square of paint). Each as [ratio, what it is].
LEAST_CONTRASTS = """
const channels = (colour) => colour.match(/[\\d.]+/g).slice(0, 3).map(Number);
const linear = (c) => (c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
const luminance = (colour) => {
    const [r, g, b] = channels(colour).map(linear);
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};
const ratio = (a, b) => {
    const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
    return (x + 0.05) / (y + 0.05);
};
const stage = getComputedStyle(document.getElementById('canvas')).backgroundColor;
const filled = (node) => !['none', 'rgba(0, 0, 0, 0)'].includes(getComputedStyle(node).fill);
const shapes = [...document.querySelectorAll('.face rect')].filter((r) => filled(r) && r.getBoundingClientRect().width > 12);
const centre = (node) => { const b = node.getBoundingClientRect(); return [b.x + b.width / 2, b.y + b.height / 2]; };
function behind(node) {
    const [x, y] = centre(node);
    let found = stage;
    for (const shape of shapes) {
        const b = shape.getBoundingClientRect();
        const before = shape.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_FOLLOWING;
        if (before && shape !== node && x >= b.left && x <= b.right && y >= b.top && y <= b.bottom)
            found = getComputedStyle(shape).fill;
    }
    return found;
}
const least = {text: [99, ''], pin: [99, ''], link: [99, '']};
const note = (what, value, where) => { if (value < least[what][0]) least[what] = [value, where]; };
const name = (node) => node.closest('[data-module]')?.dataset.module ?? node.closest('[data-link]')?.dataset.link ?? '';
for (const text of document.querySelectorAll('#canvas text'))
    if (text.textContent.trim() && text.getBoundingClientRect().width)
        note('text', ratio(getComputedStyle(text).fill, behind(text)), `${name(text)}: ${text.textContent}`);
const squares = [...document.querySelectorAll('.face rect[width="6"]')];
const holds = (node, [x, y]) => { const b = node.getBoundingClientRect(); return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; };
for (const pin of document.querySelectorAll('[data-pin]:not(.bare)')) {
    const square = squares.find((each) => holds(each, centre(pin)));
    if (square) note('pin', ratio(getComputedStyle(square).fill, behind(square)), pin.dataset.pin);
}
for (const line of document.querySelectorAll('.link-line')) {
    const stroke = getComputedStyle(line).stroke;
    note('link', Math.min(ratio(stroke, stage), ...shapes.slice(0, 1).map((s) => ratio(stroke, getComputedStyle(s).fill))),
         name(line));
}
return least;
"""


def server_accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def send_request(port, request):
    """The XServer's replies but for its page are bare texts, which an HTTP client refuses."""
    with socket.create_connection(("127.0.0.1", port), timeout=WAIT) as connection:
        connection.sendall(request.encode())
        while connection.recv(4096):
            pass


def wait_for(what, condition):
    return wait_until(what, condition, WAIT)


def pin(key, side):
    """An input and an output may share a tag: the output is the one with data-value."""
    return f'[data-pin="{key}"]' + ("[data-value]" if side == "output" else ":not([data-value])")


def link(words):
    return f'[data-link="{words}"]'


def background_point(canvas):
    box = canvas.js("const b = document.getElementById('canvas').getBoundingClientRect(); return [b.left, b.bottom]")
    return round(box[0]) + 20, round(box[1]) - 20


def editing(canvas, context):
    state = context

    def drawn():
        canvas.drawn()
        for key, side in [("on.out", "output"), ("srv.int_0", "output"), ("srv.int_0", "input"),
                          ("srv.readInput", "input"), ("shown.int", "input"), ("page.text", "output")]:
            if canvas.count(pin(key, side)) != 1:
                raise CheckFailed(f"no {side} pin {key}")
        if canvas.count("[data-pin].output:not([data-value])"):
            raise CheckFailed("an output pin without data-value")
        if not canvas.face_holds("srv", RED):
            raise CheckFailed("the server's square is not red before any client")
        state["first tab"] = canvas.driver.session_call("GET", "/window")

    def palette_adds_a_module():
        before = set(canvas.modules())
        frame = canvas.centre('[data-module="shown"] .frame')
        canvas.drag(canvas.centre('[data-palette="Print"]'), (frame[0], frame[1] + 150))
        canvas.wait("a sixth module", "return document.querySelectorAll('[data-module]').length === 6")
        added = [name for name in canvas.modules() if name not in before]
        state["added"] = added[0]
        print(f"added {added[0]}")

    def string_onto_integer_is_refused():
        added = state["added"]
        canvas.drag(canvas.centre(pin("srv.string_0", "output")), canvas.centre(pin(f"{added}.int", "input")))
        reason = canvas.wait("the reason of the refusal",
                             "const n = document.getElementById('notice');"
                             "return n.classList.contains('refused') && n.textContent")
        if "string" not in reason or "integer" not in reason:
            raise CheckFailed(f"the page says {reason!r}, not why")
        if canvas.count("[data-link]") != 7:
            raise CheckFailed(f"a refused link was drawn ({reason})")

    def drag_links_output_to_input():
        added = state["added"]
        canvas.drag(canvas.centre(pin("srv.int_0", "output")), canvas.centre(pin(f"{added}.int", "input")))
        canvas.wait_for_element(link(f"srv.int_0 {added}.int"))

    def second_tab_follows():
        state["second tab"] = canvas.new_tab()
        canvas.wait("6 modules in the second tab", "return document.querySelectorAll('[data-module]').length === 6")
        canvas.switch(state["first tab"])

    def set_request_shows_on_its_pin():
        send_request(context["server port"], "GET /set?i0=42 HTTP/1.1\r\n\r\n")
        canvas.wait("42 on srv.int_0", "return document.querySelector(arguments[0]).dataset.value === '42'",
                    pin("srv.int_0", "output"))
        canvas.wait("42 on the new link",
                    "return document.querySelector(arguments[0] + ' .link-value title')?.textContent === '42'",
                    link(f"srv.int_0 {state['added']}.int"))
        canvas.wait("the green square", "return document.querySelector('[data-module=\"srv\"] .face')"
                    ".innerHTML.includes(arguments[0])", GREEN)

    def dragged_module_moves_in_both_tabs():
        if canvas.frame_x("shown") != "580":
            raise CheckFailed(f"shown's frame starts at x {canvas.frame_x('shown')}")
        start = canvas.centre('[data-module="shown"] .frame')
        canvas.drag(start, (start[0] + 37, start[1] + 23))
        wait_for("shown at x 617", lambda: canvas.frame_x("shown") == "617")
        canvas.switch(state["second tab"])
        wait_for("shown at x 617 in the second tab", lambda: canvas.frame_x("shown") == "617")
        canvas.switch(state["first tab"])

    def a_structural_edit_is_applied_in_place_in_the_other_tab():
        canvas.switch(state["second tab"])
        canvas.js("document.querySelector('[data-module=\"srv\"]').kept = true;"
                  "performance.clearResourceTimings();")
        canvas.switch(state["first tab"])
        canvas.click(canvas.centre('[data-palette="Integer"]'))
        canvas.wait("a seventh module", "return document.querySelectorAll('[data-module]').length === 7")
        canvas.switch(state["second tab"])
        canvas.wait("a seventh module in the second tab",
                    "return document.querySelectorAll('[data-module]').length === 7")
        if not canvas.js("return document.querySelector('[data-module=\"srv\"]').kept === true"):
            raise CheckFailed("the second tab drew the whole patch again")
        fetched = canvas.js("return performance.getEntriesByType('resource')"
                            ".filter(e => new URL(e.name).pathname === '/api/patch').length")
        if fetched:
            raise CheckFailed(f"the second tab read the patch {fetched} times for one edit")
        canvas.switch(state["first tab"])

    return [drawn, palette_adds_a_module, string_onto_integer_is_refused, drag_links_output_to_input,
            second_tab_follows, set_request_shows_on_its_pin, dragged_module_moves_in_both_tabs,
            a_structural_edit_is_applied_in_place_in_the_other_tab]


def removing(canvas, context):
    def delete_removes_a_link_and_undo_brings_it_back():
        canvas.drawn()
        # Ctrl+Z, then the buttons: redo takes it again, undo brings it back.
        words = "on.out srv.readInput"
        canvas.click(canvas.on_path(link(words) + " .link-hit"))
        canvas.wait("the link selected", "return document.querySelector(arguments[0]).hasAttribute('data-selected')",
                    link(words))
        canvas.keys(DELETE)
        canvas.wait_for_no_element(link(words))
        canvas.keys(CONTROL + "z")
        canvas.wait_for_element(link(words))
        canvas.click(canvas.centre('[data-action="redo"]'))
        canvas.wait_for_no_element(link(words))
        canvas.click(canvas.centre('[data-action="undo"]'))
        canvas.wait_for_element(link(words))

    def delete_removes_a_module_and_undo_brings_it_back():
        greeting = '[data-module="greeting"]'
        its_link = link("greeting.out srv.string_0")
        canvas.click(canvas.centre(greeting + " .frame"))
        canvas.wait("greeting selected", "return document.querySelector(arguments[0]).hasAttribute('data-selected')",
                    greeting)
        canvas.keys(DELETE)
        canvas.wait("greeting and its link gone",
                    "return !document.querySelector(arguments[0]) && !document.querySelector(arguments[1])",
                    greeting, its_link)
        canvas.keys(CONTROL + "z")
        canvas.wait("greeting and its link back",
                    "return !!document.querySelector(arguments[0]) && !!document.querySelector(arguments[1])",
                    greeting, its_link)

    def an_undo_after_a_refused_edit_says_which_edit_it_took_back():
        before = canvas.frame_place("greeting")
        start = canvas.centre('[data-module="greeting"] .frame')
        canvas.drag(start, (start[0] + 40, start[1]))
        wait_for("greeting moved", lambda: canvas.frame_place("greeting") != before)
        refused = canvas.edit({"op": "move", "module": "greeting", "x": 1e9, "y": 0})
        if "error" not in refused:
            raise CheckFailed(f"a move beyond the patch's range was taken: {refused}")
        canvas.keys(CONTROL + "z")
        canvas.wait("the undo names the move", "return document.getElementById('notice').textContent"
                    " === 'undid: move of greeting'")
        wait_for("greeting back", lambda: canvas.frame_place("greeting") == before)

    def the_history_lists_the_steps_and_a_click_goes_to_one():
        # The move ended what could be redone before it: it is the one step, undone.
        canvas.click(canvas.centre('[data-action="history"]'))
        canvas.wait_for_element('[data-history] [data-history-step="1"].undone')
        labels = canvas.js("return [...document.querySelectorAll('[data-history-step]')].map(e => e.textContent)")
        if labels != ["move of greeting"]:
            raise CheckFailed(f"the history lists {labels}")
        before = canvas.frame_place("greeting")
        canvas.click(canvas.centre('[data-history-step="1"]'))
        wait_for("greeting moved again", lambda: canvas.frame_place("greeting") != before)
        canvas.wait("the step done and current", "const step = document.querySelector('[data-history-step=\"1\"]');"
                    "return step.hasAttribute('aria-current') && !step.classList.contains('undone')")
        canvas.wait("the jump names the step", "return document.getElementById('notice').textContent"
                    " === 'redid: move of greeting'")
        canvas.keys(CONTROL + "z")
        canvas.wait_for_element('[data-history-step="1"].undone')

    return [delete_removes_a_link_and_undo_brings_it_back, delete_removes_a_module_and_undo_brings_it_back,
            an_undo_after_a_refused_edit_says_which_edit_it_took_back,
            the_history_lists_the_steps_and_a_click_goes_to_one]


def sheet_and_save(canvas, context):
    patch_file = context["patch file"]

    def saved_text():
        with open(patch_file) as saved:
            return saved.read()

    def sheet_names_the_class_and_its_value_stops_and_starts_the_server():
        canvas.drawn()
        canvas.click(canvas.centre('[data-module="on"] .frame'), times=2)
        field = '[data-sheet="on"] [name="value"]'
        canvas.wait_for_element(field)
        heading = canvas.js("return document.querySelector('[data-sheet=\"on\"] .sheet-heading').textContent")
        if "Integer" not in heading:
            raise CheckFailed(f"the sheet's heading {heading!r} names no class")
        canvas.type_into(field, "0" + ENTER)
        wait_for("the server to stop", lambda: not server_accepts(context["server port"]))
        canvas.type_into(field, "1" + ENTER)
        wait_for("the server to start again", lambda: server_accepts(context["server port"]))

    def edits_mark_the_patch_unsaved_until_saved_or_undone():
        canvas.wait("the unsaved mark", "return document.getElementById('toolbar').hasAttribute('data-dirty')")
        if not canvas.js("return document.title.startsWith('*')"):
            raise CheckFailed("the title has no mark")
        if not canvas.js("const e = new Event('beforeunload', {cancelable: true}); window.dispatchEvent(e);"
                         "return e.defaultPrevented"):
            raise CheckFailed("closing the tab would not ask")
        canvas.js("document.activeElement.blur()")
        canvas.keys(CONTROL + "z", CONTROL + "z")
        canvas.wait("no mark once undone to the state read",
                    "return !document.getElementById('toolbar').hasAttribute('data-dirty')")
        canvas.keys(CONTROL + "y")
        canvas.wait("the mark again", "return document.getElementById('toolbar').hasAttribute('data-dirty')")

    def ctrl_s_applies_the_field_being_edited_then_saves():
        canvas.click(canvas.centre('[data-module="greeting"] .frame'), times=2)
        field = '[data-sheet="greeting"] [name="value"]'
        canvas.wait_for_element(field)
        canvas.type_into(field, "typed, not entered")
        canvas.keys(CONTROL + "s")
        canvas.wait("saved", "return document.getElementById('notice').textContent === 'saved'")
        if 'value "typed, not entered"' not in saved_text():
            raise CheckFailed(f"the saved patch has not the field's value:\n{saved_text()}")
        canvas.wait("no mark once saved", "return !document.getElementById('toolbar').hasAttribute('data-dirty')")

    def a_refused_field_stops_the_save():
        canvas.click(canvas.centre('[data-module="srv"] .frame'), times=2)
        field = '[data-sheet="srv"] [name="port"]'
        canvas.wait_for_element(field)
        before = saved_text()
        canvas.type_into(field, "99999")
        canvas.keys(CONTROL + "s")
        reason = canvas.wait("the field's reason", "const n = document.getElementById('notice');"
                             "return n.classList.contains('refused') && n.textContent")
        if not reason.startswith("port"):
            raise CheckFailed(f"the page says {reason!r}")
        if saved_text() != before:
            raise CheckFailed("the patch was saved all the same")

    def a_module_is_renamed_with_its_links_and_undone():
        canvas.click(canvas.centre('[data-module="greeting"] .frame'), times=2)
        field = '[data-sheet="greeting"] [data-rename]'
        canvas.wait_for_element(field)
        canvas.type_into(field, "welcome" + ENTER)
        canvas.wait_for_element(link("welcome.out srv.string_0"))
        canvas.wait_for_element('[data-sheet="welcome"]')
        canvas.click(canvas.centre('[data-action="undo"]'))
        canvas.wait_for_element(link("greeting.out srv.string_0"))

    return [sheet_names_the_class_and_its_value_stops_and_starts_the_server,
            edits_mark_the_patch_unsaved_until_saved_or_undone, ctrl_s_applies_the_field_being_edited_then_saves,
            a_refused_field_stops_the_save, a_module_is_renamed_with_its_links_and_undone]


def held_patch(canvas, context):
    """A patch of an Integer "n" and a Blocks "b" of the tests' plug-ins, which holds the patch for good
    once a value reaches it."""

    def a_module_that_holds_the_patch_is_marked_with_what_the_host_says_of_it():
        canvas.drawn(modules=2, links=0)
        if canvas.count("[data-error]"):
            raise CheckFailed("a mark before any module held the patch")
        linked = canvas.edit({"op": "link", "from": "n.out", "to": "b.in"})
        if linked != {"ok": True}:
            raise CheckFailed(f"the link was refused: {linked!r}")
        # Never answered: the delivery into b does not come back.
        canvas.js("fetch('/api/edit', {method: 'POST', headers: {'Content-Type': 'application/json'},"
                  " body: JSON.stringify({op: 'value', module: 'n', value: 1})}); return true;")
        mark = '[data-module="b"] [data-error]'
        canvas.wait("the mark on b", "const m = document.querySelector(arguments[0]);"
                    " return m && m.getAttribute('data-error').startsWith(arguments[1])"
                    " && m.querySelector('title').textContent === m.getAttribute('data-error')",
                    mark, "b (Blocks) has held the patch for 2 s in engine(in)", timeout=HELD_WAIT)
        if canvas.count('[data-module="n"] [data-error]'):
            raise CheckFailed("n is marked too")

    return [a_module_that_holds_the_patch_is_marked_with_what_the_host_says_of_it]


def declared_sheet(canvas, context):
    """A patch of a Smoother "sm" and a Counter "c" of the tests' plug-ins."""

    def caption(module, name):
        return canvas.js("const f = document.querySelector(`[data-sheet=\"${arguments[0]}\"] [name=\"${arguments[1]}\"]`);"
                         "const c = f && f.closest('label').querySelector('.caption');"
                         "return c && [c.firstChild.textContent, c.querySelector('.range')?.textContent ?? '']",
                         module, name)

    def open_sheet(module, field):
        canvas.click(canvas.centre(f'[data-module="{module}"] .frame'), times=2)
        canvas.wait_for_element(f'[data-sheet="{module}"] [name="{field}"]')

    def a_setting_shows_its_label_and_its_range():
        canvas.drawn(modules=2, links=0)
        open_sheet("sm", "factor")
        shown = caption("sm", "factor")
        if shown != ["smoothing factor", "0 to 1"]:
            raise CheckFailed(f"the factor's field shows {shown!r}")

    def a_list_shows_its_labels_and_a_setting_without_a_label_its_name():
        open_sheet("c", "format")
        for name, expected in [("step", ["count step", "1 to 100"]), ("skipZero", ["skip zero", ""]),
                               ("format", ["format", ""])]:
            shown = caption("c", name)
            if shown != expected:
                raise CheckFailed(f"the field {name} shows {shown!r}, not {expected!r}")
        choices = canvas.js("return [...document.querySelectorAll('[data-sheet=\"c\"] [name=\"format\"] option')]"
                            ".map(o => o.textContent)")
        if choices != ["decimal", "hex", "binary"]:
            raise CheckFailed(f"the list offers {choices!r}")

    return [a_setting_shows_its_label_and_its_range, a_list_shows_its_labels_and_a_setting_without_a_label_its_name]


def links_and_pins(canvas, context):
    def an_integer_right_of_the_server_linked_to_its_left_input():
        canvas.drawn()
        place = canvas.js("const f = document.querySelector('[data-module=\"srv\"] .frame');"
                          "return [+f.getAttribute('x') + +f.getAttribute('width'), +f.getAttribute('y')]")
        reply = canvas.edit({"op": "add", "class": "Integer", "name": "right", "x": place[0] + 60, "y": place[1] + 40})
        if not reply.get("ok"):
            raise CheckFailed(f"add: {reply}")
        canvas.edit({"op": "link", "from": "right.out", "to": "srv.int_4"})
        canvas.wait_for_element(link("right.out srv.int_4"))

    def the_link_runs_over_the_faces_from_its_output_into_its_input():
        path = link("right.out srv.int_4") + " .link-line"
        ends = canvas.js(
            "const d = document.querySelector(arguments[0]).getAttribute('d').match(/-?[\\d.]+/g).map(Number);"
            "const centre = (s) => { const b = document.querySelector(s).getBBox();"
            "  return [b.x + b.width / 2, b.y + b.height / 2]; };"
            "return {d, from: centre(arguments[1]), to: centre(arguments[2])};",
            path, pin("right.out", "output"), pin("srv.int_4", "input"))
        d = ends["d"]
        if abs(d[0] - ends["from"][0]) > 0.5 or abs(d[-2] - ends["to"][0]) > 0.5 or abs(d[-1] - ends["to"][1]) > 0.5:
            raise CheckFailed(f"the link's curve {d} does not run from {ends['from']} to {ends['to']}")
        if not d[2] > d[0] or not d[4] < d[6]:
            raise CheckFailed(f"the curve {d} leaves or enters on the wrong side")
        # Somewhere over the server's face the link is what the pointer finds.
        over = canvas.js(
            "const p = document.querySelector(arguments[0]); const f = document.querySelector(arguments[1])"
            ".getBoundingClientRect(); const m = p.getScreenCTM();"
            "for (let s = 0.05; s < 1; s += 0.05) { const a = p.getPointAtLength(p.getTotalLength() * s);"
            "  const x = a.x * m.a + m.e, y = a.y * m.d + m.f;"
            "  if (x > f.left + 4 && x < f.right - 4 && y > f.top + 4 && y < f.bottom - 4)"
            "    return document.elementFromPoint(x, y)?.closest('[data-link]')?.dataset.link ?? 'nothing'; }"
            "return 'never over the face';", path, '[data-module="srv"] .frame')
        if over != "right.out srv.int_4":
            raise CheckFailed(f"over the server's face the pointer finds {over!r}, not the link")

    def hovering_names_the_nearest_pin_at_once():
        a = canvas.centre(pin("srv.int_4", "input"))
        b = canvas.centre(pin("srv.int_5", "input"))
        nearer_b = (round(a[0] + (b[0] - a[0]) * 0.7), round(a[1] + (b[1] - a[1]) * 0.7))
        for point, name in [(a, "srv.int_4 (int input)"), (nearer_b, "srv.int_5 (int input)"),
                            (canvas.centre(pin("right.out", "output")), "right.out (int output): "),
                            # 9 pixels out from the pin's centre, away from its face.
                            (tuple(map(sum, zip(canvas.centre(pin("right.out", "output")), (9, 0)))), "right.out (int output): ")]:
            canvas.pointer({"type": "pointerMove", "origin": "viewport", "x": point[0], "y": point[1]})
            shown = canvas.wait(f"the tip of {name}", "const t = document.getElementById('pin-tip');"
                                "return !t.hidden && t.textContent")
            if not shown.startswith(name):
                raise CheckFailed(f"the tip says {shown!r}, not {name!r}")

    def a_dragged_link_marks_the_inputs_it_can_reach_and_esc_ends_it():
        # The marks as they are when the pointer is let go, before the page ends the drag.
        canvas.js("document.addEventListener('pointerup', () => { window.marks = [arguments[0], arguments[1]]"
                  ".map((s, i) => document.querySelector(s).classList.contains(i ? 'cannot-link' : 'can-link')); },"
                  " {capture: true, once: true})", pin("srv.int_6", "input"), pin("srv.string_0", "input"))
        start = canvas.centre(pin("right.out", "output"))
        end = background_point(canvas)
        canvas.drag(start, end)
        marks = canvas.js("return window.marks")
        if marks != [True, True]:
            raise CheckFailed(f"int_6 marked, string_0 dimmed: {marks}")
        if canvas.count("#canvas.linking"):
            raise CheckFailed("the marks stay after the drag")
        # Esc in the middle of a drag onto an input: no link.
        target = canvas.centre(pin("srv.int_6", "input"))
        pause = {"type": "pause", "duration": 0}
        canvas.driver.perform(
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
                {"type": "pointerMove", "origin": "viewport", "x": start[0], "y": start[1]},
                {"type": "pointerDown", "button": 0},
                {"type": "pointerMove", "origin": "viewport", "duration": 60, "x": target[0], "y": target[1] - 30},
                pause, pause, {"type": "pointerMove", "origin": "viewport", "x": target[0], "y": target[1]},
                {"type": "pointerUp", "button": 0}]},
            {"type": "key", "id": "keyboard", "actions": [pause, pause, pause, {"type": "keyDown", "value": ESCAPE},
                                                          {"type": "keyUp", "value": ESCAPE}, pause, pause]})
        if canvas.count(link("right.out srv.int_6")):
            raise CheckFailed("the link was made after Esc")

    def a_drag_from_an_input_links_it_and_moves_nothing():
        before = canvas.frame_place("srv")
        canvas.drag(canvas.centre(pin("srv.int_6", "input")), canvas.centre(pin("right.out", "output")))
        canvas.wait_for_element(link("right.out srv.int_6"))
        if canvas.frame_place("srv") != before:
            raise CheckFailed(f"the server moved from {before} to {canvas.frame_place('srv')}")

    def a_link_end_moves_to_another_input():
        canvas.drag(canvas.centre(pin("srv.int_6", "input")), canvas.centre(pin("srv.int_7", "input")))
        canvas.wait_for_element(link("right.out srv.int_7"))
        canvas.wait_for_no_element(link("right.out srv.int_6"))

    def a_link_end_dropped_on_nothing_takes_the_link_away():
        canvas.drag(canvas.centre(pin("srv.int_7", "input")), background_point(canvas))
        canvas.wait_for_no_element(link("right.out srv.int_7"))

    def link_values_cover_no_face_nor_each_other_and_a_long_ones_tip_wraps():
        long_text = "a long text for the server's template " * 80
        if "error" in canvas.edit({"op": "value", "module": "greeting", "value": long_text}):
            raise CheckFailed("the value was refused")
        canvas.wait("the long value on its link", "return [...document.querySelectorAll('.link-value')]"
                    ".some(t => t.lastChild.textContent.includes('a long text'))")
        canvas.click(canvas.centre('[data-action="fit"]'))
        overlaps = canvas.js("""
            const box = (node) => node.getBoundingClientRect();
            const meet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
            const faces = [...document.querySelectorAll('[data-module] .face g > rect:first-of-type')].map(box);
            const values = [...document.querySelectorAll('.link-value')].filter(t => t.firstChild.textContent);
            const found = [];
            values.forEach((value, n) => {
                if (faces.some((face) => meet(box(value), face))) found.push(value.firstChild.textContent + ' over a face');
                for (const other of values.slice(n + 1))
                    if (meet(box(value), box(other))) found.push(value.firstChild.textContent + ' over another');
            });
            return [found, values.length];""")
        if overlaps[0] or not overlaps[1]:
            raise CheckFailed(f"of {overlaps[1]} values shown: {overlaps[0]}")
        canvas.click(canvas.centre('#show-values'))
        canvas.wait("the values hidden", "return getComputedStyle(document.querySelector('.link-value')).display === 'none'")
        canvas.click(canvas.centre('#show-values'))
        canvas.pointer({"type": "pointerMove", "origin": "viewport", "x": canvas.centre(pin("greeting.out", "output"))[0],
                        "y": canvas.centre(pin("greeting.out", "output"))[1]})
        tip = canvas.wait("the tip of the long value", "const t = document.getElementById('pin-tip');"
                          "return !t.hidden && t.getBoundingClientRect().toJSON()")
        if tip["left"] < 0 or tip["right"] > canvas.js("return innerWidth"):
            raise CheckFailed(f"the tip runs out of the window: {tip}")
        background = background_point(canvas)
        canvas.driver.perform({"type": "wheel", "id": "wheel", "actions": [
            {"type": "scroll", "origin": "viewport", "x": background[0], "y": background[1],
             "deltaX": 0, "deltaY": -100}]})
        canvas.wait("the tip gone with the zoom", "return document.getElementById('pin-tip').hidden")

    return [an_integer_right_of_the_server_linked_to_its_left_input,
            the_link_runs_over_the_faces_from_its_output_into_its_input, hovering_names_the_nearest_pin_at_once,
            a_dragged_link_marks_the_inputs_it_can_reach_and_esc_ends_it, a_drag_from_an_input_links_it_and_moves_nothing,
            a_link_end_moves_to_another_input, a_link_end_dropped_on_nothing_takes_the_link_away,
            link_values_cover_no_face_nor_each_other_and_a_long_ones_tip_wraps]


def selection_and_clipboard(canvas, context):
    state = {}

    def copy_from_a_field(text):
        """Puts the text in the clipboard as a copy from a text field does: Ctrl+C there stays the field's."""
        canvas.js("const field = document.createElement('textarea'); field.id = 'copied-text';"
                  "field.value = arguments[0]; document.body.append(field); field.select()", text)
        canvas.keys(CONTROL + "c")
        canvas.js("document.getElementById('copied-text').remove()")

    def clicks_select_shift_adds_and_esc_clears():
        canvas.drawn()
        # Copy and paste ask for no permission: the keys' clipboard events carry the text.
        canvas.driver.session_call("POST", "/permissions", {"descriptor": {"name": "clipboard-read"}, "state": "denied"})
        canvas.driver.session_call("POST", "/permissions", {"descriptor": {"name": "clipboard-write"}, "state": "denied"})
        state["first tab"] = canvas.driver.session_call("GET", "/window")
        canvas.click(canvas.centre('[data-module="on"] .frame'))
        canvas.with_shift(canvas.click_steps(canvas.centre('[data-module="greeting"] .frame')))
        canvas.wait("on and greeting selected", "return document.querySelectorAll('[data-selected]').length === 2")
        if canvas.selected() != ["greeting", "on"]:
            raise CheckFailed(f"selected: {canvas.selected()}")
        canvas.keys(ESCAPE)
        canvas.wait("nothing selected", "return !document.querySelector('[data-selected]')")

    def a_band_with_shift_selects_what_it_touches():
        on = canvas.js("return document.querySelector('[data-module=\"on\"] .frame').getBoundingClientRect().toJSON()")
        greeting = canvas.js("return document.querySelector('[data-module=\"greeting\"] .frame')"
                             ".getBoundingClientRect().toJSON()")
        left = round(min(on["left"], greeting["left"])) - 10
        top = round(min(on["top"], greeting["top"])) - 10
        canvas.click(canvas.centre('[data-module="srv"] .frame'))
        canvas.with_shift(canvas.drag_steps((left, top), (left + 30, round(max(on["bottom"], greeting["bottom"])) - 5)))
        canvas.wait("a band's selection", "return document.querySelectorAll('[data-module][data-selected]').length >= 2")
        if not {"on", "greeting"} <= set(canvas.selected()) or "srv" in canvas.selected():
            raise CheckFailed(f"the band did not take the place of the selection: {canvas.selected()}")
        # With Ctrl as well, a band adds.
        canvas.click(canvas.centre('[data-module="srv"] .frame'))
        steps = canvas.drag_steps((left, top), (left + 30, round(max(on["bottom"], greeting["bottom"])) - 5))
        held = [{"type": "keyDown", "value": CONTROL}, {"type": "keyDown", "value": SHIFT}]
        released = [{"type": "keyUp", "value": SHIFT}, {"type": "keyUp", "value": CONTROL}]
        canvas.driver.perform({"type": "key", "id": "keyboard", "actions": held + [{"type": "pause"}] * len(steps) + released},
                              {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                               "actions": [{"type": "pause"}] * 2 + steps + [{"type": "pause"}] * 2})
        canvas.wait("the band added", "return document.querySelectorAll('[data-module][data-selected]').length >= 3")
        if not {"on", "greeting", "srv"} <= set(canvas.selected()):
            raise CheckFailed(f"selected: {canvas.selected()}")

    def ctrl_a_selects_all():
        canvas.keys(CONTROL + "a")
        canvas.wait("all selected", "return document.querySelectorAll('[data-selected]').length === 12")
        canvas.keys(ESCAPE)

    def the_selection_moves_as_one_and_one_undo_takes_it_back():
        canvas.click(canvas.centre('[data-module="on"] .frame'))
        canvas.with_shift(canvas.click_steps(canvas.centre('[data-module="greeting"] .frame')))
        before = {name: canvas.frame_place(name) for name in ["on", "greeting"]}
        start = canvas.centre('[data-module="on"] .frame')
        canvas.drag(start, (start[0] + 30, start[1] + 20))
        wait_for("both moved", lambda: all(canvas.frame_place(name) != before[name] for name in before))
        canvas.keys(CONTROL + "z")
        wait_for("both back after one undo", lambda: all(canvas.frame_place(name) == before[name] for name in before))

    def arrows_nudge_the_selection():
        canvas.click(canvas.centre('[data-module="on"] .frame'))
        x, y = map(float, canvas.frame_place("on"))
        canvas.keys(RIGHT)
        wait_for("on 1 to the right", lambda: float(canvas.frame_place("on")[0]) == x + 1)
        canvas.keys(SHIFT + DOWN)
        wait_for("on 10 down", lambda: float(canvas.frame_place("on")[1]) == y + 10)
        # Twenty presses at once: none is lost for coming before the last one's move is back.
        canvas.keys(*[RIGHT] * 20)
        wait_for("on 20 more to the right", lambda: float(canvas.frame_place("on")[0]) == x + 21)

    def a_copy_pastes_into_another_tab_with_its_link_and_new_names():
        canvas.click(canvas.centre('[data-module="on"] .frame'))
        canvas.with_shift(canvas.click_steps(canvas.centre('[data-module="page"] .frame')))
        canvas.keys(CONTROL + "c")
        canvas.wait("copied", "return document.getElementById('notice').textContent.startsWith('copied')")
        state["second tab"] = canvas.new_tab()
        canvas.drawn()
        canvas.pointer({"type": "pointerMove", "origin": "viewport", "x": background_point(canvas)[0],
                        "y": background_point(canvas)[1] - 100})
        canvas.keys(CONTROL + "v")
        canvas.wait_for_element(link("on1.out page1.enabled"))
        # The stream may draw the pasted modules before the paste's reply selects them.
        canvas.wait("the pasted modules as the selection",
                    "return [...document.querySelectorAll('[data-selected]')]"
                    ".map(n => n.dataset.module ?? n.dataset.link).sort().join() === 'on1,page1'")

    def patch_text_from_a_file_pastes_in():
        copy_from_a_field("module extra Print 10 10 90 60\n")
        # Pasted where the pointer is: away from the last paste.
        top_left = canvas.js("const b = document.getElementById('canvas').getBoundingClientRect(); return [b.left, b.top]")
        canvas.pointer({"type": "pointerMove", "origin": "viewport", "x": round(top_left[0]) + 60,
                        "y": round(top_left[1]) + 60})
        canvas.keys(CONTROL + "v")
        canvas.wait_for_element('[data-module="extra"]')

    def ctrl_d_duplicates_and_delete_removes_the_selection_as_one_step():
        canvas.click(canvas.centre('[data-module="extra"] .frame'))
        canvas.keys(CONTROL + "d")
        canvas.wait_for_element('[data-module="extra1"]')
        canvas.click(canvas.centre('[data-module="on1"] .frame'))
        canvas.with_shift(canvas.click_steps(canvas.centre('[data-module="extra1"] .frame')))
        if canvas.selected() != ["extra1", "on1"]:
            raise CheckFailed(f"selected: {canvas.selected()}")
        canvas.keys(DELETE)
        canvas.wait("both gone", "return !document.querySelector('[data-module=\"on1\"]') &&"
                    " !document.querySelector('[data-module=\"extra1\"]')")
        canvas.keys(CONTROL + "z")
        canvas.wait("both back after one undo", "return !!document.querySelector('[data-module=\"on1\"]') &&"
                    " !!document.querySelector('[data-module=\"extra1\"]')")

    def a_paste_of_a_plugins_module_loads_the_plugin():
        copy_from_a_field("load doubler\nmodule twice Doubler 300 500 90 60\n")
        canvas.keys(CONTROL + "v")
        canvas.wait_for_element('[data-module="twice"]')
        canvas.wait_for_element('[data-palette="Doubler"]')
        canvas.keys(CONTROL + "z")
        canvas.wait_for_no_element('[data-module="twice"]')
        canvas.wait("the undo names the load", "return document.getElementById('notice').textContent"
                    " === 'undid: addition of twice, load doubler'")

    def ctrl_x_cuts_and_ctrl_v_pastes_it_back():
        canvas.click(canvas.centre('[data-module="extra1"] .frame'))
        canvas.keys(CONTROL + "x")
        canvas.wait_for_no_element('[data-module="extra1"]')
        canvas.keys(CONTROL + "v")
        canvas.wait_for_element('[data-module="extra1"]')

    def the_palette_filters_and_enter_adds():
        canvas.type_into("[data-palette-filter]", "pri")
        shown = canvas.js("return [...document.querySelectorAll('[data-palette]')].filter(e => !e.hidden)"
                          ".map(e => e.dataset.palette)")
        if shown != ["Print"]:
            raise CheckFailed(f"the filter shows {shown}")
        canvas.type_into("[data-palette-filter]", ENTER, clear=False)
        canvas.wait_for_element('[data-module="print1"]')

    def tab_reaches_the_modules_and_shows_focus():
        canvas.js("document.getElementById('canvas').focus()")
        canvas.keys("\ue004")
        focused = canvas.js("const f = document.activeElement;"
                            "return f?.dataset.module ?? f?.dataset.link ?? f?.id")
        if not canvas.js("return !!document.activeElement.closest('[data-module], [data-link]')"):
            raise CheckFailed(f"Tab took the focus to {focused!r}")
        if focused not in canvas.selected():
            raise CheckFailed(f"the focused {focused!r} is not selected: {canvas.selected()}")

    def enter_takes_the_focus_into_the_sheet_and_esc_brings_it_back_and_focus_is_dashed():
        canvas.js("document.querySelector('[data-module=\"on\"]').focus({focusVisible: true})")
        canvas.keys(ENTER)
        canvas.wait_for_element('[data-sheet="on"]')
        canvas.wait("the focus in the sheet", "return !!document.activeElement.closest('#sheet-panel')")
        canvas.keys(ESCAPE)
        canvas.wait("the sheet closed and on focused", "return document.getElementById('sheet-panel').hidden &&"
                    " document.activeElement.dataset.module === 'on'")
        dashes = canvas.js("return getComputedStyle(document.querySelector('[data-module=\"on\"] .frame')).strokeDasharray")
        if dashes in ("none", ""):
            raise CheckFailed("the focus looks as the selection does")

    def a_click_on_an_output_pin_focuses_no_link():
        canvas.click(canvas.centre(pin("on.out", "output")))
        focused = canvas.js("return document.activeElement.id || document.activeElement.dataset.link")
        if focused != "canvas":
            raise CheckFailed(f"the click focused {focused!r}")

    def l_links_the_first_selected_module_to_the_second():
        canvas.click(canvas.centre('[data-module="on"] .frame'))
        canvas.with_shift(canvas.click_steps(canvas.centre('[data-module="extra"] .frame')))
        canvas.keys("l")
        canvas.wait_for_element(link("on.out extra.int"))

    return [clicks_select_shift_adds_and_esc_clears, a_band_with_shift_selects_what_it_touches, ctrl_a_selects_all,
            the_selection_moves_as_one_and_one_undo_takes_it_back, arrows_nudge_the_selection,
            a_copy_pastes_into_another_tab_with_its_link_and_new_names, patch_text_from_a_file_pastes_in,
            ctrl_d_duplicates_and_delete_removes_the_selection_as_one_step, a_paste_of_a_plugins_module_loads_the_plugin,
            ctrl_x_cuts_and_ctrl_v_pastes_it_back,
            the_palette_filters_and_enter_adds,
            tab_reaches_the_modules_and_shows_focus,
            enter_takes_the_focus_into_the_sheet_and_esc_brings_it_back_and_focus_is_dashed,
            a_click_on_an_output_pin_focuses_no_link, l_links_the_first_selected_module_to_the_second]


def view(canvas, context):
    def wheel_zooms_and_a_drag_of_the_background_pans():
        canvas.drawn()
        background = background_point(canvas)
        frame = '[data-module="on"] .frame'
        before = canvas.js("return document.querySelector(arguments[0]).getBoundingClientRect().toJSON()", frame)
        canvas.driver.perform({"type": "wheel", "id": "wheel", "actions": [
            {"type": "scroll", "origin": "viewport", "x": background[0], "y": background[1],
             "deltaX": 0, "deltaY": -200}]})
        zoomed = canvas.wait("a wider frame", "const b = document.querySelector(arguments[0]).getBoundingClientRect();"
                             "return b.width > arguments[1] * 1.1 && b.toJSON()", frame, before["width"])
        canvas.drag(background, (background[0] + 40, background[1] - 30))
        canvas.wait("the frame panned with the background",
                    "const b = document.querySelector(arguments[0]).getBoundingClientRect();"
                    "return Math.abs(b.left - arguments[1] - 40) < 1.5 && Math.abs(b.top - arguments[2] + 30) < 1.5",
                    frame, zoomed["left"], zoomed["top"])

    def fit_shows_the_whole_patch():
        canvas.driver.perform({"type": "wheel", "id": "wheel", "actions": [
            {"type": "scroll", "origin": "viewport", "x": 400, "y": 400, "deltaX": 0, "deltaY": -1500}]})
        canvas.click(canvas.centre('[data-action="fit"]'))
        canvas.wait("every module in view",
                    "const s = document.getElementById('canvas').getBoundingClientRect();"
                    "const frames = [...document.querySelectorAll('[data-module] .frame')];"
                    "return frames.length === 5 && frames.every(f => {"
                    " const b = f.getBoundingClientRect();"
                    " return b.left >= s.left && b.right <= s.right && b.top >= s.top && b.bottom <= s.bottom; })")

    def touch_pinches_to_zoom_and_a_double_tap_opens_the_sheet():
        zoom = "return +document.getElementById('view').getAttribute('transform').match(/scale\\(([^)]+)\\)/)[1]"
        before = canvas.js(zoom)
        # About a point of the background, which stays where it is.
        x, y = background_point(canvas)
        x += 120
        y -= 40

        def finger(name, start, end):
            return {"type": "pointer", "id": name, "parameters": {"pointerType": "touch"}, "actions": [
                {"type": "pointerMove", "origin": "viewport", "x": start, "y": y}, {"type": "pointerDown", "button": 0},
                {"type": "pointerMove", "origin": "viewport", "duration": 100, "x": end, "y": y},
                {"type": "pointerUp", "button": 0}]}

        canvas.driver.perform(finger("one", x - 20, x - 60), finger("two", x + 20, x + 60))
        canvas.wait("a greater zoom after the pinch", zoom + " > arguments[0] * 1.5",
                    before)
        canvas.click(canvas.centre('[data-action="fit"]'))
        canvas.wait_for_element('[data-module="on"]')
        point = canvas.centre('[data-module="on"] .frame')
        canvas.driver.perform({"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"}, "actions": [
            {"type": "pointerMove", "origin": "viewport", "x": point[0], "y": point[1]},
            {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0},
            {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]})
        canvas.wait_for_element('[data-sheet="on"]')

    def two_fingers_moving_together_pan_and_the_wheel_takes_lines():
        canvas.keys(ESCAPE)
        canvas.click(canvas.centre('[data-action="fit"]'))
        x, y = background_point(canvas)
        before = canvas.js("return document.querySelector('[data-module=\"on\"] .frame').getBoundingClientRect().x")

        def finger(name, start_y):
            return {"type": "pointer", "id": name, "parameters": {"pointerType": "touch"}, "actions": [
                {"type": "pointerMove", "origin": "viewport", "x": x, "y": start_y}, {"type": "pointerDown", "button": 0},
                {"type": "pointerMove", "origin": "viewport", "duration": 100, "x": x + 80, "y": start_y},
                {"type": "pointerUp", "button": 0}]}

        canvas.driver.perform(finger("one", y - 30), finger("two", y + 30))
        canvas.wait("the patch moved with the fingers",
                    "return Math.abs(document.querySelector('[data-module=\"on\"] .frame').getBoundingClientRect().x"
                    " - arguments[0] - 80) < 8", before)
        zoom = "return +document.getElementById('view').getAttribute('transform').match(/scale\\(([^)]+)\\)/)[1]"
        before = canvas.js(zoom)
        # A mouse whose wheel counts lines: 3 lines are 48 pixels.
        canvas.js("document.getElementById('canvas').dispatchEvent(new WheelEvent('wheel', {deltaY: -3, deltaMode: 1,"
                  " clientX: arguments[0], clientY: arguments[1], bubbles: true, cancelable: true}))", x, y)
        after = canvas.js(zoom)
        if abs(after / before - 1.0015 ** 48) > 0.002:
            raise CheckFailed(f"3 lines of the wheel zoomed by {after / before}")

    def the_page_is_dark_when_the_system_asks():
        light = canvas.js("return getComputedStyle(document.getElementById('canvas')).backgroundColor")
        canvas.driver.session_call("POST", "/goog/cdp/execute", {
            "cmd": "Emulation.setEmulatedMedia",
            "params": {"features": [{"name": "prefers-color-scheme", "value": "dark"}]}})
        dark = canvas.js("return getComputedStyle(document.getElementById('canvas')).backgroundColor")
        channels = [int(part) for part in dark[dark.index("(") + 1:dark.index(")")].split(",")[:3]]
        if dark == light or max(channels) > 90:
            raise CheckFailed(f"the canvas is {dark} in dark mode, {light} in light")

    def every_text_reads_at_4_5_and_every_pin_and_link_at_3_in_both_themes():
        canvas.click(canvas.centre('[data-action="fit"]'))
        for theme in ["light", "dark"]:
            canvas.driver.session_call("POST", "/goog/cdp/execute", {
                "cmd": "Emulation.setEmulatedMedia",
                "params": {"features": [{"name": "prefers-color-scheme", "value": theme}]}})
            least = canvas.js(LEAST_CONTRASTS)
            print(f"contrast {theme}: " + ", ".join(f"{what} {ratio:.2f} ({where})"
                                                    for what, (ratio, where) in least.items()), flush=True)
            for what, floor in [("text", 4.5), ("pin", 3), ("link", 3)]:
                if least[what][0] < floor:
                    raise CheckFailed(f"in the {theme} theme a {what} has {least[what][0]:.2f}:1 ({least[what][1]})")

    return [wheel_zooms_and_a_drag_of_the_background_pans, fit_shows_the_whole_patch,
            touch_pinches_to_zoom_and_a_double_tap_opens_the_sheet, two_fingers_moving_together_pan_and_the_wheel_takes_lines,
            the_page_is_dark_when_the_system_asks,
            every_text_reads_at_4_5_and_every_pin_and_link_at_3_in_both_themes]


def connection(canvas, context):
    """Hosts of its own on one canvas port: one stops, another starts there."""
    patchhost = context["patchhost"]
    state = context  # the host that runs is closed at the end, whatever failed

    def start(text):
        return EditedPatch(patchhost, text, canvas_port=state["canvas port"])

    def a_tab_opened_late_shows_the_runs_lines_and_a_server_that_cannot_listen():
        # The demo's XServer port is taken: the reason is in the log.
        with socket.socket() as blocker:
            blocker.bind(("127.0.0.1", 0))
            blocker.listen()
            taken = blocker.getsockname()[1]
            probe = socket.socket()
            probe.bind(("127.0.0.1", 0))
            state["canvas port"] = probe.getsockname()[1]
            probe.close()
            state["host"] = start(demo_patch(taken))
            canvas.url = state["host"].url
            canvas.driver.open(canvas.url)
            canvas.drawn()
            canvas.wait("the open connection",
                        "return document.getElementById('connection').dataset.connection === 'open'")
            canvas.wait("the reason in the log", "return [...document.querySelectorAll('#log li')]"
                        ".some(l => l.textContent.startsWith(arguments[0]))", f"srv: cannot listen on 127.0.0.1:{taken}")
            canvas.wait("the canvas's own line", "return [...document.querySelectorAll('#log li')]"
                        ".some(l => l.textContent.startsWith('canvas: http://'))")
            # A second tab shares the stream that opened before it, and has the lines all the same.
            first = canvas.driver.session_call("GET", "/window")
            canvas.new_tab()
            canvas.wait("the reason in the second tab's log", "return [...document.querySelectorAll('#log li')]"
                        ".some(l => l.textContent.startsWith(arguments[0]))", f"srv: cannot listen on 127.0.0.1:{taken}")
            canvas.driver.session_call("DELETE", "/window")
            canvas.switch(first)

    def a_stopped_host_shows_at_once_and_one_that_is_back_is_shown_anew():
        state["host"].close()
        canvas.wait("the lost connection",
                    "return document.getElementById('connection').dataset.connection === 'lost'")
        state["host"] = start(demo_patch(taken_port()) + "module later Print 40 500 90 60\n")
        canvas.wait("the open connection",
                    "return document.getElementById('connection').dataset.connection === 'open'")
        canvas.wait_for_element('[data-module="later"]')
        state["host"].close()

    def taken_port():
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            return probe.getsockname()[1]

    return [a_tab_opened_late_shows_the_runs_lines_and_a_server_that_cannot_listen,
            a_stopped_host_shows_at_once_and_one_that_is_back_is_shown_anew]


def file_changed(canvas, context):
    patch_file = context["patch file"]
    added = "# added by another editor\n"
    notice_shown = "return !document.getElementById('file-changed').hidden"
    notice_hidden = "return document.getElementById('file-changed').hidden"
    tabs = {}

    def saved_text():
        with open(patch_file) as saved:
            return saved.read()

    def another_program_writes():
        with open(patch_file, "a") as file:
            file.write(added)

    def another_programs_change_shows_in_every_tab():
        canvas.drawn()
        tabs["first"] = canvas.driver.session_call("GET", "/window")
        tabs["second"] = canvas.new_tab()
        canvas.drawn()
        another_program_writes()
        canvas.wait("the notice in the second tab", notice_shown)
        canvas.switch(tabs["first"])
        canvas.wait("the notice in the first tab", notice_shown)
        text = canvas.js("return document.getElementById('file-changed').textContent")
        if "unsaved edits" not in text:
            raise CheckFailed(f"the notice says nothing of the unsaved edits: {text!r}")

    def keep_mine_hides_it_and_the_next_save_writes_over_the_file():
        canvas.edit({"op": "move", "module": "on", "x": 33, "y": 44})
        canvas.click(canvas.centre('[data-file-action="keep"]'))
        canvas.wait("the notice hidden once kept", notice_hidden)
        canvas.click(canvas.centre('[data-action="save"]'))
        canvas.wait("saved", "return document.getElementById('notice').textContent === 'saved'")
        if added in saved_text() or "module on Integer 33 44" not in saved_text():
            raise CheckFailed(f"the save did not write the canvas's version:\n{saved_text()}")
        canvas.switch(tabs["second"])
        canvas.wait("the notice gone in the other tab once saved over", notice_hidden)

    def reload_reads_the_file_again_and_drops_the_unsaved_edits():
        canvas.switch(tabs["first"])
        before = canvas.frame_x("on")
        canvas.edit({"op": "move", "module": "on", "x": 400, "y": 44})
        canvas.wait("the move drawn", "return document.querySelector('[data-module=\"on\"] .frame')"
                    ".getAttribute('x') !== arguments[0]", before)
        another_program_writes()
        canvas.wait("the notice again", notice_shown)
        canvas.click(canvas.centre('[data-file-action="reload"]'))
        canvas.wait("the module back where the file has it", "return document.querySelector("
                    "'[data-module=\"on\"] .frame').getAttribute('x') === arguments[0]", before)
        canvas.wait("the notice hidden once read again", notice_hidden)
        canvas.wait("no unsaved mark", "return !document.getElementById('toolbar').hasAttribute('data-dirty')")
        if not saved_text().endswith(added):
            raise CheckFailed("the reload changed the file")

    return [another_programs_change_shows_in_every_tab, keep_mine_hides_it_and_the_next_save_writes_over_the_file,
            reload_reads_the_file_again_and_drops_the_unsaved_edits]


def editor_tools(canvas, context):
    def question_mark_lists_every_key_and_gesture():
        canvas.drawn()
        canvas.click(background_point(canvas))
        canvas.keys("?")
        canvas.wait("the list of keys", "return !document.querySelector('[data-key-help]').hidden")
        text = canvas.js("return document.querySelector('[data-key-help]').textContent")
        for words in ["Ctrl+D", "links the first of two selected modules", "Shift+drag the background", "Ctrl+S"]:
            if words not in text:
                raise CheckFailed(f"the list of keys has no {words!r}")
        canvas.keys(ESCAPE)
        canvas.wait("the list hidden", "return document.querySelector('[data-key-help]').hidden")

    def typing_on_the_canvas_adds_the_class_found_at_the_pointer():
        x, y = background_point(canvas)
        point = (x + 200, y - 100)
        canvas.pointer({"type": "pointerMove", "origin": "viewport", "x": point[0], "y": point[1]})
        before = set(canvas.modules())
        canvas.keys(*"Prin")
        canvas.wait("quick-add with the text typed",
                    "const f = document.querySelector('[data-quick-add]');"
                    "return f.checkVisibility() && f.value === 'Prin' && document.activeElement === f")
        canvas.keys(ENTER)
        canvas.wait("a sixth module", "return document.querySelectorAll('[data-module]').length === 6")
        added = [name for name in canvas.modules() if name not in before][0]
        kind = canvas.driver.execute_async(
            "const [name, done] = arguments; fetch('/api/patch').then(r => r.json())"
            ".then(p => done(p.modules.find(m => m.name === name)?.class))", added)
        if kind != "Print":
            raise CheckFailed(f"quick-add added {added}, a {kind}")
        corner = canvas.js("const b = document.querySelector(`[data-module=\"${arguments[0]}\"] .frame`)"
                           ".getBoundingClientRect(); return [b.left, b.top]", added)
        if abs(corner[0] - point[0]) > 3 or abs(corner[1] - point[1]) > 3:
            raise CheckFailed(f"{added} landed at {corner}, the pointer was at {point}")
        if canvas.js("return document.querySelector('[data-quick-add]').checkVisibility()"):
            raise CheckFailed("quick-add stayed open after Enter")
        canvas.js("document.querySelector('[data-action=\"fit\"]').focus()")
        canvas.keys("p")
        if canvas.js("return document.querySelector('[data-quick-add]').checkVisibility()"):
            raise CheckFailed("a letter typed on a toolbar button opened quick-add")

    def a_double_click_on_the_background_finds_a_module_by_its_name():
        canvas.drag(background_point(canvas), (background_point(canvas)[0] + 300, background_point(canvas)[1] - 200))
        canvas.keys("-")
        canvas.click(background_point(canvas), times=2)
        canvas.wait("quick-add, empty", "const f = document.querySelector('[data-quick-add]');"
                    "return f.checkVisibility() && f.value === ''")
        canvas.keys(*"shown", ENTER)
        canvas.wait("shown selected", "return document.querySelector('[data-module=\"shown\"][data-selected]')")
        off = canvas.js("const s = document.getElementById('canvas').getBoundingClientRect();"
                        "const b = document.querySelector('[data-module=\"shown\"] .frame').getBoundingClientRect();"
                        "return Math.hypot(b.x + b.width / 2 - s.x - s.width / 2, b.y + b.height / 2 - s.y - s.height / 2)")
        if off > 3:
            raise CheckFailed(f"shown is {off} pixels from the middle of the view")
        zoom = canvas.js("return +document.getElementById('view').getAttribute('transform').match(/scale\\(([^)]+)\\)/)[1]")
        if zoom != 1:
            raise CheckFailed(f"the module found is shown at zoom {zoom}")
        canvas.click(background_point(canvas), times=2)
        canvas.wait_for_element("[data-quick-add]:focus")
        canvas.keys(ESCAPE)
        canvas.wait("quick-add closed", "return !document.querySelector('[data-quick-add]').checkVisibility()")

    def right_click(point):
        canvas.pointer({"type": "pointerMove", "origin": "viewport", "x": point[0], "y": point[1]},
                       {"type": "pointerDown", "button": 2}, {"type": "pointerUp", "button": 2})

    def menu_item(name):
        return f'[data-context-menu] [data-menu-item="{name}"]'

    def a_right_click_shows_the_menu_of_what_is_under_it_with_its_keys():
        canvas.click(canvas.centre('[data-action="fit"]'))
        right_click(canvas.centre('[data-module="on"] .frame'))
        canvas.wait_for_element('[data-context-menu="module"]')
        if canvas.selected() != ["on"]:
            raise CheckFailed(f"the menu's module is not the selection: {canvas.selected()}")
        keys = canvas.js("return document.querySelector(arguments[0] + ' kbd').textContent", menu_item("delete"))
        if keys != "Delete":
            raise CheckFailed(f"the menu's delete names the keys {keys!r}")
        canvas.click(canvas.centre(menu_item("open sheet")))
        canvas.wait_for_element('[data-sheet="on"]')
        canvas.wait_for_no_element("[data-context-menu]")
        point = background_point(canvas)
        right_click(point)
        canvas.wait_for_element('[data-context-menu="background"]')
        canvas.click(canvas.centre(menu_item("add module")))
        canvas.wait("quick-add where the menu opened",
                    "const b = document.getElementById('quick-add').getBoundingClientRect();"
                    "return document.activeElement.matches('[data-quick-add]') && Math.abs(b.left - arguments[0]) < 2",
                    point[0])
        canvas.keys(ESCAPE)
        right_click(point)
        canvas.wait_for_element('[data-context-menu="background"] :focus')
        canvas.keys(DOWN, ENTER)
        canvas.wait("all selected from the keys", "return document.querySelectorAll('[data-selected]').length ==="
                    " document.querySelectorAll('[data-module], [data-link]').length")
        canvas.wait_for_no_element("[data-context-menu]")

    def align_top_and_spread_across_are_each_one_step_from_the_selections_menu():
        names = ["on", "srv", "shown"]
        places = {name: canvas.frame_place(name) for name in names}
        canvas.click(canvas.centre('[data-action="fit"]'))
        canvas.click(canvas.centre('[data-module="on"] .frame'))
        for name in names[1:]:
            canvas.with_shift(canvas.click_steps(canvas.centre(f'[data-module="{name}"] .frame')))
        if canvas.selected() != sorted(names):
            raise CheckFailed(f"selected {canvas.selected()}")
        right_click(canvas.centre('[data-module="srv"] .frame'))
        canvas.wait_for_element('[data-context-menu="selection"]')
        canvas.click(canvas.centre(menu_item("align top")))
        top = min(int(place[1]) for place in places.values())
        wait_for("the three at one top", lambda: all(canvas.frame_place(name)[1] == str(top) for name in names))
        right_click(canvas.centre('[data-module="srv"] .frame'))
        canvas.click(canvas.centre(menu_item("spread horizontally")))
        wait_for("equal gaps", lambda: len(set(canvas.js(
            "const f = arguments[0].map(n => document.querySelector(`[data-module=\"${n}\"] .frame`)"
            ".getBoundingClientRect()).sort((a, b) => a.x - b.x);"
            "return [Math.round(f[1].left - f[0].right), Math.round(f[2].left - f[1].right)]", names))) == 1)
        canvas.keys(CONTROL + "z")
        canvas.wait("the spread undone", "return document.getElementById('notice').textContent.startsWith('undid')")
        canvas.keys(CONTROL + "z")
        wait_for("each back at its place", lambda: all(canvas.frame_place(name) == places[name] for name in names))
        print(f"undo of the align: {canvas.notice()}", flush=True)

    def z_zooms_to_the_selection():
        canvas.click(canvas.centre('[data-action="fit"]'))
        canvas.click(canvas.centre('[data-module="shown"] .frame'))
        canvas.keys("z")
        canvas.wait("shown in the middle of the view",
                    "const s = document.getElementById('canvas').getBoundingClientRect();"
                    "const b = document.querySelector('[data-module=\"shown\"] .frame').getBoundingClientRect();"
                    "return Math.hypot(b.x + b.width / 2 - s.x - s.width / 2, b.y + b.height / 2 - s.y - s.height / 2) < 3")
        zoom = canvas.js("return +document.getElementById('view').getAttribute('transform').match(/scale\\(([^)]+)\\)/)[1]")
        if zoom != 1:
            raise CheckFailed(f"one module is shown at zoom {zoom}")

    return [question_mark_lists_every_key_and_gesture, typing_on_the_canvas_adds_the_class_found_at_the_pointer,
            a_double_click_on_the_background_finds_a_module_by_its_name,
            a_right_click_shows_the_menu_of_what_is_under_it_with_its_keys,
            align_top_and_spread_across_are_each_one_step_from_the_selections_menu, z_zooms_to_the_selection]


def big_patch(canvas, context):
    """A grid of rows of 40 modules from (20, 20): Integers "integerN", each linked to a Print
    "printN" beside it, 100 apart in a row and 70 apart between rows."""
    zoom_of = "return +document.getElementById('view').getAttribute('transform').match(/scale\\(([^)]+)\\)/)[1]"
    drawing = "return document.getElementById('canvas').dataset.drawing"
    # The patch point's place in the window, and the view's box in the patch.
    client_of = ("const [x, y] = arguments; const s = document.getElementById('canvas').getBoundingClientRect();"
                 "const m = document.getElementById('view').transform.baseVal.consolidate().matrix;"
                 "return [Math.round(s.left + m.e + x * m.a), Math.round(s.top + m.f + y * m.d)]")
    stage_middle = ("const s = document.getElementById('canvas').getBoundingClientRect();"
                    "return [Math.round(s.left + s.width / 2), Math.round(s.top + s.height / 2)]")
    view_bottom = ("const s = document.getElementById('canvas').getBoundingClientRect();"
                   "const m = document.getElementById('view').transform.baseVal.consolidate().matrix;"
                   "return (s.height - m.f) / m.d")

    def integer_at(row):
        return f"integer{row * 20}", f"Integer {row * 20}"

    def the_whole_patch_is_the_overview_and_a_closer_view_shows_faces_read_after_the_patch():
        canvas.wait("the overview", f"{drawing} === 'overview'")
        if canvas.count("[data-module]"):
            raise CheckFailed(f"{canvas.count('[data-module]')} modules in the scene beside the overview")
        anchor = canvas.js(client_of, 10, 10)
        while canvas.js(zoom_of) < 0.99:
            canvas.driver.perform({"type": "wheel", "id": "wheel", "actions": [
                {"type": "scroll", "origin": "viewport", "x": anchor[0], "y": anchor[1], "deltaX": 0, "deltaY": -300}]})
        canvas.wait("the faces drawn", f"{drawing} === 'faces'")
        name, text = integer_at(0)
        wait_for(f"the face of {name}", lambda: canvas.face_holds(name, text))

    def a_pan_shows_the_faces_that_come_into_view():
        zoom = canvas.js(zoom_of)
        row = math.ceil((canvas.js(view_bottom) + 250 / zoom - 20) / 70)
        name, text = integer_at(row)
        if canvas.count(f'[data-module="{name}"]'):
            raise CheckFailed(f"{name} is drawn before it comes into view")
        # On the background left of the grid.
        start = (canvas.js(client_of, 5, 0)[0], canvas.js(stage_middle)[1] + 250)
        canvas.drag(start, (start[0], start[1] - 320))
        wait_for(f"the face of {name}, come into view", lambda: canvas.face_holds(name, text))

    def many_in_view_are_plain_frames_and_fewer_faces_again():
        anchor = canvas.js(stage_middle)
        canvas.driver.perform({"type": "wheel", "id": "wheel", "actions": [
            {"type": "scroll", "origin": "viewport", "x": anchor[0], "y": anchor[1], "deltaX": 0, "deltaY": 700}]})
        canvas.wait("plain frames", f"{drawing} === 'frames'")
        if canvas.count("[data-module] .face > :not(.plain)") or not canvas.count("[data-module] .plain"):
            raise CheckFailed("faces drawn among many modules in view")
        canvas.driver.perform({"type": "wheel", "id": "wheel", "actions": [
            {"type": "scroll", "origin": "viewport", "x": anchor[0], "y": anchor[1], "deltaX": 0, "deltaY": -700}]})
        canvas.wait("the faces drawn again", f"{drawing} === 'faces'")
        shown = canvas.js("return document.querySelector('[data-module^=\"integer\"]').dataset.module")
        wait_for(f"the face of {shown} again", lambda: canvas.face_holds(shown, f"Integer {shown[7:]}"))

    def an_edit_and_a_move_of_every_module_in_another_tab_arrive():
        first = canvas.driver.session_call("GET", "/window")
        x, y = canvas.js("const s = document.getElementById('canvas').getBoundingClientRect();"
                         "const m = document.getElementById('view').transform.baseVal.consolidate().matrix;"
                         "return [Math.round((s.width / 2 - m.e) / m.a), Math.round((s.height / 2 - m.f) / m.d)]")
        shown = canvas.js("return document.querySelector('[data-module^=\"integer\"]').dataset.module")
        before = float(canvas.frame_x(shown))
        canvas.new_tab()
        canvas.wait("the patch read in the second tab", "return !!document.getElementById('canvas').dataset.drawing")
        added = canvas.edit({"op": "add", "class": "Text", "name": "arrived", "x": x, "y": y})
        names = canvas.driver.execute_async("fetch('/api/patch?faces=none').then((r) => r.json())"
                                            ".then((p) => arguments[0](p.modules.map((m) => m.name)))")
        moved = canvas.edit({"op": "move", "modules": names, "dx": 30, "dy": 0})
        if "error" in added or "error" in moved:
            raise CheckFailed(f"refused: {added} {moved}")
        canvas.switch(first)
        canvas.wait_for_element('[data-module="arrived"] .face text')
        wait_for(f"{shown} moved", lambda: canvas.frame_x(shown) == f"{before + 30:g}")
        wait_for("its face read where it is now", lambda: canvas.face_holds(shown, f'x="{before + 30:g}"'))

    return [the_whole_patch_is_the_overview_and_a_closer_view_shows_faces_read_after_the_patch,
            a_pan_shows_the_faces_that_come_into_view, many_in_view_are_plain_frames_and_fewer_faces_again,
            an_edit_and_a_move_of_every_module_in_another_tab_arrive]


SCENARIOS = {scenario.__name__: scenario for scenario in
             [editing, removing, sheet_and_save, declared_sheet, held_patch, links_and_pins,
              selection_and_clipboard, view, connection, file_changed, editor_tools, big_patch]}


def main(scenario, chromedriver, chromium, profile, url, server_port, patch_file, patchhost):
    context = {"server port": int(server_port), "patch file": patch_file, "patchhost": patchhost}
    with browser(chromedriver, chromium, profile) as driver:
        driver.session_call("POST", "/window/rect", {"width": 1400, "height": 1000})
        driver.session_call("POST", "/timeouts", {"script": int(WAIT * 1000)})
        canvas = Canvas(driver, url)
        if scenario != "connection":
            driver.open(url)
        try:
            return run_checks(SCENARIOS[scenario](canvas, context))
        finally:
            if "host" in context:
                context["host"].close()


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
