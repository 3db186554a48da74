"""Headless Chromium as a client, driven through chromedriver's WebDriver
HTTP interface with the standard library only.

    chromium_page.py render CHROMEDRIVER CHROMIUM PROFILE_FOLDER URL
        prints the text of the rendered page; a page refused, as while the
        server serves another client, is asked for again for a moment
    chromium_page.py press CHROMEDRIVER CHROMIUM PROFILE_FOLDER URL BUTTON_TEXT EXPECTED_TEXT...
        presses the button and waits until the page holds every EXPECTED_TEXT;
        prints "shown", or what went wrong and exits 1
    chromium_page.py hold CHROMEDRIVER CHROMIUM PROFILE_FOLDER URL
        opens a page that reloads itself; at its first reload prints "holding",
        then keeps it open until stdin ends
    chromium_page.py fetch CHROMEDRIVER CHROMIUM PROFILE_FOLDER URL PATH...
        opens the page, then fetches each PATH from its script; prints for each
        the status, the Content-Type and the body, tab-separated, on one line
"""
import json
import os
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

# Every wait is bounded: Chromium starts slowly on a busy machine.
START_TIMEOUT = 30.0
RENDER_TIMEOUT = 20.0
STALE_ELEMENT = "stale element reference"
NO_SUCH_ELEMENT = "no such element"
ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"
# How Chromium names a connection refused or closed before any reply, and
# how long a page is asked for again after one.
REFUSALS = ("net::ERR_CONNECTION_REFUSED", "net::ERR_CONNECTION_RESET", "net::ERR_EMPTY_RESPONSE")
REFUSAL_RETRY_TIMEOUT = 2.0


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class WebDriverError(Exception):
    def __init__(self, error, message):
        super().__init__(f"{error}: {message}")
        self.error = error


class Driver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=START_TIMEOUT) as reply:
                return json.load(reply)["value"]
        except urllib.error.HTTPError as failure:
            value = json.load(failure)["value"]
            raise WebDriverError(value.get("error"), value.get("message", "")) from None

    def session_call(self, method, path, body=None):
        return self.call(method, f"/session/{self.session}{path}", body)

    def wait_until_ready(self, deadline):
        while time.monotonic() < deadline:
            try:
                if self.call("GET", "/status").get("ready"):
                    return
            except (OSError, ValueError):
                pass
            time.sleep(0.05)
        raise TimeoutError("chromedriver did not get ready")

    def start_session(self, chromium, profile):
        arguments = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--user-data-dir=" + profile]
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")
        capabilities = {"alwaysMatch": {"goog:chromeOptions": {"binary": chromium, "args": arguments}}}
        self.session = self.call("POST", "/session", {"capabilities": capabilities})["sessionId"]

    def end_session(self):
        if self.session:
            self.call("DELETE", f"/session/{self.session}")

    def press(self, button_text, deadline):
        # The page reloads itself; a button found just before a reload is
        # stale, and the one of the new page is pressed instead.
        xpath = f"//button[normalize-space(text())='{button_text}']"
        while True:
            try:
                element = self.session_call("POST", "/element", {"using": "xpath", "value": xpath})
                self.session_call("POST", f"/element/{element[ELEMENT_KEY]}/click", {})
                return
            except WebDriverError as failure:
                if failure.error not in (STALE_ELEMENT, NO_SUCH_ELEMENT) or time.monotonic() > deadline:
                    raise
                time.sleep(0.05)

    def page_text(self):
        try:
            body = self.session_call("POST", "/element", {"using": "css selector", "value": "body"})
            return self.session_call("GET", f"/element/{body[ELEMENT_KEY]}/text")
        except WebDriverError as failure:
            if failure.error in (STALE_ELEMENT, NO_SUCH_ELEMENT):
                return ""
            raise


def open_page(driver, url):
    # The server serves one client at a time and refuses, or resets unanswered,
    # a connection that comes meanwhile: beside other clients a page is asked
    # for again, for a moment, as a person would press reload.
    deadline = time.monotonic() + REFUSAL_RETRY_TIMEOUT
    while True:
        try:
            driver.session_call("POST", "/url", {"url": url})
            return
        except WebDriverError as failure:
            refused = any(refusal in str(failure) for refusal in REFUSALS)
            if not refused or time.monotonic() > deadline:
                raise


def render(driver, url):
    open_page(driver, url)
    print(driver.page_text())
    return 0


def press(driver, url, button_text, *expected_texts):
    driver.session_call("POST", "/url", {"url": url})
    text = driver.page_text()
    if any(expected in text for expected in expected_texts):
        print(f"the page shows {text!r} before the press")
        return 1
    driver.press(button_text, time.monotonic() + RENDER_TIMEOUT)
    deadline = time.monotonic() + RENDER_TIMEOUT
    while time.monotonic() < deadline:
        text = driver.page_text()
        if all(expected in text for expected in expected_texts):
            print("shown")
            return 0
        time.sleep(0.1)
    print(f"after the press the page shows {text!r}, without all of {expected_texts!r}")
    return 1


def hold(driver, url):
    # After a page reloads itself, Chromium opens connections ahead of need
    # to its origin and sends nothing on them: holding begins at the first
    # reload.
    driver.session_call("POST", "/url", {"url": url})
    loaded = "return performance.timeOrigin"
    first = driver.session_call("POST", "/execute/sync", {"script": loaded, "args": []})
    deadline = time.monotonic() + RENDER_TIMEOUT
    while driver.session_call("POST", "/execute/sync", {"script": loaded, "args": []}) == first:
        if time.monotonic() > deadline:
            print("the page did not reload")
            return 1
        time.sleep(0.05)
    print("holding", flush=True)
    sys.stdin.read()
    return 0


FETCH_SCRIPT = """
const done = arguments[arguments.length - 1];
fetch(arguments[0])
  .then(reply => reply.text().then(body =>
    done([reply.status, reply.headers.get('content-type'), body].join('\\t'))))
  .catch(failure => done('refused\\t' + failure));
"""


def fetch(driver, url, *paths):
    driver.session_call("POST", "/url", {"url": url})
    for path in paths:
        print(driver.session_call("POST", "/execute/async", {"script": FETCH_SCRIPT, "args": [path]}))
    return 0


COMMANDS = {"render": render, "press": press, "hold": hold, "fetch": fetch}


def main(command, chromedriver, chromium, profile, *arguments):
    port = free_port()
    service = subprocess.Popen([chromedriver, f"--port={port}"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    driver = Driver(port)
    try:
        driver.wait_until_ready(time.monotonic() + START_TIMEOUT)
        driver.start_session(chromium, profile)
        return COMMANDS[command](driver, *arguments)
    finally:
        try:
            driver.end_session()
        finally:
            service.terminate()
            service.wait(timeout=START_TIMEOUT)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
