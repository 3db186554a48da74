"""The canvas of a running `patchhost edit` of the demo patch, used in
headless Chromium as a person would: pointer drags, clicks, keys and the
wheel.

    canvas_checks.py CHROMEDRIVER CHROMIUM PROFILE_FOLDER CANVAS_URL SERVER_PORT PATCH_FILE

Prints "ok CHECK" or "FAIL CHECK: what went wrong" for each check, in the
order below (a later check builds on what the earlier ones did), and
"added NAME" for the module that the palette added. Exits 1 if any failed.
"""
import os
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from webdriver import ELEMENT_KEY, browser  # noqa: E402

WAIT = 10.0
RED = "#dc2828"
GREEN = "#28aa3c"
CONTROL = "\ue009"
DELETE = "\ue017"
ENTER = "\ue007"


class CheckFailed(Exception):
    pass


class Canvas:
    """One browser, its tabs on the canvas, and the pointer and keys."""

    def __init__(self, driver, url):
        self.driver = driver
        self.url = url

    def js(self, script, *arguments):
        return self.driver.execute(script, *arguments)

    def wait(self, what, script, *arguments):
        deadline = time.monotonic() + WAIT
        while True:
            value = self.js(script, *arguments)
            if value:
                return value
            if time.monotonic() > deadline:
                raise CheckFailed(f"waited in vain for {what}")
            time.sleep(0.03)

    def count(self, selector):
        return self.js("return document.querySelectorAll(arguments[0]).length", selector)

    def centre(self, selector):
        """The element's centre in the viewport, in whole pixels."""
        box = self.js("const b = document.querySelector(arguments[0])?.getBoundingClientRect();"
                      "return b && [b.left + b.width / 2, b.top + b.height / 2]", selector)
        if not box:
            raise CheckFailed(f"no element {selector}")
        return round(box[0]), round(box[1])

    def pointer(self, *actions):
        self.driver.perform({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                             "actions": list(actions)})

    def drag(self, start, end):
        self.pointer({"type": "pointerMove", "origin": "viewport", "x": start[0], "y": start[1]},
                     {"type": "pointerDown", "button": 0},
                     {"type": "pointerMove", "origin": "viewport", "duration": 60,
                      "x": (start[0] + end[0]) // 2, "y": (start[1] + end[1]) // 2},
                     {"type": "pointerMove", "origin": "viewport", "duration": 60, "x": end[0], "y": end[1]},
                     {"type": "pointerUp", "button": 0})

    def click(self, point, times=1):
        steps = [{"type": "pointerMove", "origin": "viewport", "x": point[0], "y": point[1]}]
        for _ in range(times):
            steps += [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        self.pointer(*steps)

    def keys(self, *chords):
        """Each chord a string of keys pressed together, released in reverse."""
        steps = []
        for chord in chords:
            steps += [{"type": "keyDown", "value": key} for key in chord]
            steps += [{"type": "keyUp", "value": key} for key in reversed(chord)]
        self.driver.perform({"type": "key", "id": "keyboard", "actions": steps})

    def type_into(self, selector, text):
        field = self.driver.find(selector)[ELEMENT_KEY]
        self.driver.session_call("POST", f"/element/{field}/clear", {})
        self.driver.session_call("POST", f"/element/{field}/value", {"text": text})

    def face_holds(self, module, text):
        return self.js("return document.querySelector(`[data-module=\"${arguments[0]}\"] .face`)"
                       "?.innerHTML.includes(arguments[1]) ?? false", module, text)

    def frame_x(self, module):
        return self.js("return document.querySelector(`[data-module=\"${arguments[0]}\"] .frame`)"
                       "?.getAttribute('x')", module)

    def new_tab(self):
        handle = self.driver.session_call("POST", "/window/new", {"type": "tab"})["handle"]
        self.switch(handle)
        self.driver.open(self.url)
        return handle

    def switch(self, handle):
        self.driver.session_call("POST", "/window", {"handle": handle})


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
    deadline = time.monotonic() + WAIT
    while not condition():
        if time.monotonic() > deadline:
            raise CheckFailed(f"waited in vain for {what}")
        time.sleep(0.03)


def pin(key, side):
    """An input and an output may share a tag: the output is the one with data-value."""
    return f'[data-pin="{key}"]' + ("[data-value]" if side == "output" else ":not([data-value])")


def link(words):
    return f'[data-link="{words}"]'


def run_checks(canvas, server_port, patch_file):
    state = {}

    def drawn():
        canvas.wait("5 modules and 7 links",
                    "return document.querySelectorAll('[data-module]').length === 5 &&"
                    " document.querySelectorAll('[data-link]').length === 7")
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
        before = set(canvas.js("return [...document.querySelectorAll('[data-module]')]"
                               ".map(m => m.dataset.module)"))
        frame = canvas.centre('[data-module="shown"] .frame')
        canvas.drag(canvas.centre('[data-palette="Print"]'), (frame[0], frame[1] + 150))
        canvas.wait("a sixth module", "return document.querySelectorAll('[data-module]').length === 6")
        names = canvas.js("return [...document.querySelectorAll('[data-module]')].map(m => m.dataset.module)")
        added = [name for name in names if name not in before]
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
        canvas.wait("the new link", "return !!document.querySelector(arguments[0])", link(f"srv.int_0 {added}.int"))

    def second_tab_follows():
        state["second tab"] = canvas.new_tab()
        canvas.wait("6 modules in the second tab", "return document.querySelectorAll('[data-module]').length === 6")
        canvas.switch(state["first tab"])

    def set_request_shows_on_its_pin():
        send_request(server_port, "GET /set?i0=42 HTTP/1.1\r\n\r\n")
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

    def delete_removes_a_link_and_undo_brings_it_back():
        # Ctrl+Z, then the buttons: redo takes it again, undo brings it back.
        words = "on.out srv.readInput"
        canvas.click(canvas.centre(link(words) + " .link-hit"))
        canvas.wait("the link selected", "return document.querySelector(arguments[0]).classList.contains('selected')",
                    link(words))
        canvas.keys(DELETE)
        canvas.wait("the link gone", "return !document.querySelector(arguments[0])", link(words))
        canvas.keys(CONTROL + "z")
        canvas.wait("the link back", "return !!document.querySelector(arguments[0])", link(words))
        canvas.click(canvas.centre('[data-action="redo"]'))
        canvas.wait("the link gone again", "return !document.querySelector(arguments[0])", link(words))
        canvas.click(canvas.centre('[data-action="undo"]'))
        canvas.wait("the link back again", "return !!document.querySelector(arguments[0])", link(words))

    def sheet_value_stops_and_starts_the_server():
        canvas.click(canvas.centre('[data-module="on"] .frame'), times=2)
        field = '[data-sheet="on"] [name="value"]'
        canvas.wait("the sheet of on", "return !!document.querySelector(arguments[0])", field)
        canvas.type_into(field, "0" + ENTER)
        wait_for("the server to stop", lambda: not server_accepts(server_port))
        canvas.type_into(field, "1" + ENTER)
        wait_for("the server to start again", lambda: server_accepts(server_port))

    def delete_removes_a_module_and_undo_brings_it_back():
        greeting = '[data-module="greeting"]'
        its_link = link("greeting.out srv.string_0")
        canvas.click(canvas.centre(greeting + " .frame"))
        canvas.wait("greeting selected", "return document.querySelector(arguments[0]).classList.contains('selected')",
                    greeting)
        canvas.keys(DELETE)
        canvas.wait("greeting and its link gone",
                    "return !document.querySelector(arguments[0]) && !document.querySelector(arguments[1])",
                    greeting, its_link)
        canvas.keys(CONTROL + "z")
        canvas.wait("greeting and its link back",
                    "return !!document.querySelector(arguments[0]) && !!document.querySelector(arguments[1])",
                    greeting, its_link)

    def wheel_zooms_and_a_drag_of_the_background_pans():
        box = canvas.js("const b = document.getElementById('canvas').getBoundingClientRect();"
                        "return [b.left, b.bottom]")
        background = (round(box[0]) + 20, round(box[1]) - 20)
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

    def save_writes_the_patch():
        canvas.click(canvas.centre('[data-action="save"]'))
        canvas.wait("saved", "return document.getElementById('notice').textContent === 'saved'")
        with open(patch_file) as saved:
            text = saved.read()
        for line in ["module shown Print 617 203 90 60", f"link srv.int_0 {state['added']}.int"]:
            if line not in text:
                raise CheckFailed(f"the saved patch lacks {line!r}:\n{text}")

    checks = [drawn, palette_adds_a_module, string_onto_integer_is_refused, drag_links_output_to_input,
              second_tab_follows, set_request_shows_on_its_pin, dragged_module_moves_in_both_tabs,
              delete_removes_a_link_and_undo_brings_it_back, delete_removes_a_module_and_undo_brings_it_back,
              sheet_value_stops_and_starts_the_server, save_writes_the_patch,
              wheel_zooms_and_a_drag_of_the_background_pans]
    failed = False
    for check in checks:
        try:
            check()
            print(f"ok {check.__name__}", flush=True)
        except Exception as failure:  # a failed check is reported, and the next ones still run
            failed = True
            print(f"FAIL {check.__name__}: {failure}", flush=True)
    return 1 if failed else 0


def main(chromedriver, chromium, profile, url, server_port, patch_file):
    with browser(chromedriver, chromium, profile) as driver:
        driver.session_call("POST", "/window/rect", {"width": 1400, "height": 1000})
        driver.open(url)
        return run_checks(Canvas(driver, url), int(server_port), patch_file)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
