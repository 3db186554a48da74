"""make screenshot: the README's picture of the canvas (examples/canvas.png),
taken with headless Chromium of the demo in `patchhost edit`, after a
client's "/set?" with the server's debug log on, and with the sheet of the
server open.

    canvas-screenshot.py PATCHHOST OUT.png
"""
import base64
import os
import shutil
import socket
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host", "testing"))
from edited_patch import EditedPatch, demo_patch, free_port  # noqa: E402
from webdriver import browser  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
WAIT = 20.0


def wait_for(driver, script):
    deadline = time.monotonic() + WAIT
    while not driver.execute(script):
        if time.monotonic() > deadline:
            raise TimeoutError(f"the canvas never satisfied: {script}")
        time.sleep(0.05)


def server_port():
    """8080 as in the demo when it is free: a port within the XServer's range shows a sheet without faults."""
    for port in range(8080, 8100):
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", port))
                return port
            except OSError:
                pass
    return free_port()


def main(patchhost, out):
    port = server_port()
    with tempfile.TemporaryDirectory(prefix="canvas-screenshot-") as profile, \
            EditedPatch(patchhost, demo_patch(port, page_from_anywhere=False), run_in=ROOT) as edited, \
            browser(shutil.which("chromedriver"), shutil.which("chromium"), profile) as driver:
        driver.session_call("POST", "/window/rect", {"width": 1180, "height": 760})
        driver.open(edited.url)
        wait_for(driver, "return document.querySelectorAll('[data-link]').length === 7")
        # The server's debug log on, so that the log panel shows the request.
        switch_on = urllib.request.Request(edited.url + "api/edit", method="POST",
                                           headers={"Content-Type": "application/json"},
                                           data=b'{"op": "property", "module": "srv", "name": "debug", "value": 1}')
        with urllib.request.urlopen(switch_on) as reply:
            reply.read()
        # The reply is a bare text, which an HTTP client refuses.
        with socket.create_connection(("127.0.0.1", port), timeout=WAIT) as connection:
            connection.sendall(b"GET /set?i0=42&r0=2.5&s0=hello HTTP/1.1\r\n\r\n")
            while connection.recv(4096):
                pass
        wait_for(driver, "return document.querySelector('[data-pin=\"srv.int_0\"][data-value]')"
                         ".dataset.value === '42'")
        frame = driver.find('[data-module="srv"] .frame')
        driver.perform({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                        "actions": [{"type": "pointerMove", "origin": frame, "x": 0, "y": 0},
                                    {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0},
                                    {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0},
                                    {"type": "pointerMove", "origin": "viewport", "x": 900, "y": 600}]})
        wait_for(driver, "return !!document.querySelector('[data-sheet=\"srv\"]')")
        # The sheet takes room from the canvas: the patch is fitted again to what is left.
        driver.perform({"type": "key", "id": "keyboard", "actions": [{"type": "keyDown", "value": "f"},
                                                                    {"type": "keyUp", "value": "f"}]})
        driver.execute_async("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
        with open(out, "wb") as picture:
            picture.write(base64.b64decode(driver.session_call("GET", "/screenshot")))
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
