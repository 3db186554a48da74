"""Many tabs of one Chromium on the canvas of a running `patchhost edit`, and
a page of another origin that asks the canvas for its streams.

    canvas_tabs.py CHROMEDRIVER CHROMIUM PROFILE_FOLDER CANVAS_PORT

The patch holds a module "n" at x 20. Prints "ok CHECK" or "FAIL CHECK: what
went wrong" for each check, in order (a later one builds on the earlier
ones). Exits 1 if any failed.
"""
import http.server
import json
import os
import socket
import sys
import threading
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from webdriver import CheckFailed, browser, run_checks  # noqa: E402
from webdriver import wait_for as wait_until  # noqa: E402

WAIT = 20.0
TABS = 10
# What the canvas keeps open at once, and what another site's page asks for.
MOST_STREAMS = 32
IMAGES = 40


def wait_for(what, condition):
    return wait_until(what, condition, WAIT)


def open_stream(port):
    """A stream of events as a program opens it; the socket, once it is open."""
    connection = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
    connection.sendall(f"GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nAccept: text/event-stream\r\n\r\n".encode())
    reply = b""
    while b"\r\n" not in reply:
        reply += connection.recv(4096)
    if not reply.startswith(b"HTTP/1.1 200"):
        raise CheckFailed(f"a program's stream was refused: {reply[:40]!r}")
    return connection


def another_origin(canvas_port):
    """A server of its own, on another port: a page with many images whose
    addresses are the canvas's stream of events."""
    images = "".join(f'<img src="http://127.0.0.1:{canvas_port}/api/events?i={n}">' for n in range(IMAGES))
    page = f"<!DOCTYPE html><html><body>{images}</body></html>".encode()

    class Page(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)

        def log_message(self, *arguments):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Tabs:
    def __init__(self, driver, url):
        self.driver = driver
        self.url = url
        self.handles = []

    def js(self, script, *arguments):
        return self.driver.execute(script, *arguments)

    def open(self, url, without_shared_workers=False):
        handle = self.driver.session_call("POST", "/window/new", {"type": "tab"})["handle"]
        self.switch(handle)
        if without_shared_workers:
            # As a browser that has none.
            self.driver.session_call("POST", "/goog/cdp/execute", {
                "cmd": "Page.addScriptToEvaluateOnNewDocument", "params": {"source": "delete window.SharedWorker"}})
        self.driver.open(url)
        return handle

    def switch(self, handle):
        self.driver.session_call("POST", "/window", {"handle": handle})

    def notice(self):
        return self.js("return document.getElementById('notice')?.textContent ?? ''")

    def frame_x(self, module):
        return self.js("return document.querySelector(`[data-module=\"${arguments[0]}\"] .frame`)"
                       "?.getAttribute('x')", module)


def move(port, module, x):
    body = json.dumps({"op": "move", "module": module, "x": x, "y": 20}).encode()
    request = urllib.request.Request(f"http://127.0.0.1:{port}/api/edit", body,
                                     {"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=WAIT) as reply:
        reply.read()


def run_tab_checks(tabs, port):
    held = []

    def a_refused_stream_is_said_and_tried_again():
        held.extend(open_stream(port) for _ in range(MOST_STREAMS))
        tabs.handles.append(tabs.open(tabs.url))
        wait_for("the first tab's patch", lambda: tabs.frame_x("n") == "20")
        wait_for("the refusal said", lambda: "refused" in tabs.notice())
        for connection in held:
            connection.close()
        wait_for("the stream back", lambda: "back" in tabs.notice())
        move(port, "n", 30)
        wait_for("the move after the stream came back", lambda: tabs.frame_x("n") == "30")

    def another_sites_images_take_no_stream():
        server = another_origin(port)
        try:
            tabs.open(f"http://127.0.0.1:{server.server_address[1]}/")
            wait_for("the other site's page",
                     lambda: tabs.js("return document.readyState === 'complete' &&"
                                     " document.images.length === arguments[0]", IMAGES))
            # The images were refused: every stream but the tabs' one is
            # free for programs.
            free = [open_stream(port) for _ in range(MOST_STREAMS - 1)]
            for connection in free:
                connection.close()
        finally:
            server.shutdown()

    def ten_tabs_all_load():
        while len(tabs.handles) < TABS:
            tabs.handles.append(tabs.open(tabs.url))
        for number, handle in enumerate(tabs.handles):
            tabs.switch(handle)
            wait_for(f"tab {number + 1}'s patch", lambda: tabs.frame_x("n") == "30")

    def ten_tabs_all_follow():
        move(port, "n", 70)
        for number, handle in enumerate(tabs.handles):
            tabs.switch(handle)
            wait_for(f"the move in tab {number + 1}", lambda: tabs.frame_x("n") == "70")

    def without_shared_workers_ten_more_tabs_load_and_follow():
        unshared = [tabs.open(tabs.url, without_shared_workers=True) for _ in range(TABS)]
        for number, handle in enumerate(unshared):
            tabs.switch(handle)
            wait_for(f"tab {number + 1} without a shared worker", lambda: tabs.frame_x("n") == "70")
            if tabs.js("return typeof SharedWorker") != "undefined":
                raise CheckFailed("the tab has shared workers")
        move(port, "n", 90)
        for number, handle in enumerate(unshared):
            tabs.switch(handle)
            wait_for(f"the move in tab {number + 1} without a shared worker", lambda: tabs.frame_x("n") == "90")
        # The tab that holds the stream goes: another takes it on.
        tabs.switch(unshared[0])
        tabs.driver.session_call("DELETE", "/window")
        tabs.switch(unshared[-1])
        move(port, "n", 110)
        wait_for("the move after the stream's tab went", lambda: tabs.frame_x("n") == "110")

    checks = [a_refused_stream_is_said_and_tried_again, another_sites_images_take_no_stream,
              ten_tabs_all_load, ten_tabs_all_follow, without_shared_workers_ten_more_tabs_load_and_follow]
    return run_checks(checks)


def main(chromedriver, chromium, profile, port):
    with browser(chromedriver, chromium, profile) as driver:
        return run_tab_checks(Tabs(driver, f"http://127.0.0.1:{port}/"), int(port))


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
