"""Headless Chromium as a client of a served page, driven through
chromedriver (host/testing/webdriver.py).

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
    chromium_page.py steer CHROMEDRIVER CHROMIUM PROFILE_FOLDER URL
        opens the demo page and prints "opened", then follows stdin line by
        line: "run SCRIPT" runs the script in the page and prints "ran";
        "await TEXT" waits until the page's element said has shown TEXT, at
        any moment since the page opened, and prints "shown", or what it
        showed instead
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "host", "testing"))
from webdriver import ELEMENT_KEY, NO_SUCH_ELEMENT, STALE_ELEMENT, WebDriverError, browser  # noqa: E402

RENDER_TIMEOUT = 20.0
# How Chromium names a connection refused or closed before any reply, and
# how long a page is asked for again after one.
REFUSALS = ("net::ERR_CONNECTION_REFUSED", "net::ERR_CONNECTION_RESET", "net::ERR_EMPTY_RESPONSE")
REFUSAL_RETRY_TIMEOUT = 2.0


def press_button(driver, button_text, deadline):
    # The page reloads itself; a button found just before a reload is
    # stale, and the one of the new page is pressed instead.
    xpath = f"//button[normalize-space(text())='{button_text}']"
    while True:
        try:
            element = driver.session_call("POST", "/element", {"using": "xpath", "value": xpath})
            driver.session_call("POST", f"/element/{element[ELEMENT_KEY]}/click", {})
            return
        except WebDriverError as failure:
            if failure.error not in (STALE_ELEMENT, NO_SUCH_ELEMENT) or time.monotonic() > deadline:
                raise
            time.sleep(0.05)


def open_page(driver, url):
    # The server serves one client at a time and refuses, or resets unanswered,
    # a connection that comes meanwhile: beside other clients a page is asked
    # for again, for a moment, as a person would press reload.
    deadline = time.monotonic() + REFUSAL_RETRY_TIMEOUT
    while True:
        try:
            driver.open(url)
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
    driver.open(url)
    text = driver.page_text()
    if any(expected in text for expected in expected_texts):
        print(f"the page shows {text!r} before the press")
        return 1
    press_button(driver, button_text, time.monotonic() + RENDER_TIMEOUT)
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
    driver.open(url)
    loaded = "return performance.timeOrigin"
    first = driver.execute(loaded)
    deadline = time.monotonic() + RENDER_TIMEOUT
    while driver.execute(loaded) == first:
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
    driver.open(url)
    for path in paths:
        print(driver.execute_async(FETCH_SCRIPT, path))
    return 0


# Every text that the element said shows, in the order shown, and every
# request of the page's script with how it ended.
RECORD_SAID = """
window.saidTexts = [];
new MutationObserver(() => saidTexts.push(said.textContent))
  .observe(said, {childList: true, characterData: true, subtree: true});
window.requests = [];
const pageFetch = window.fetch;
window.fetch = (path, ...rest) => pageFetch(path, ...rest).then(
  reply => { requests.push(path + ' ' + reply.status); return reply; },
  failure => { requests.push(path + ' refused'); throw failure; });
"""
# Chromium opens connections to a page's origin ahead of need; a request
# sent on one waits for a server that serves another client instead of being
# refused. Without them every request of the page makes its own connection.
NO_CONNECTIONS_AHEAD = {"net": {"network_prediction_options": 2}}


def await_entry(driver, record, entry):
    deadline = time.monotonic() + RENDER_TIMEOUT
    while True:
        entries = driver.execute(f"return {record}")
        if entry in entries:
            return "shown"
        if time.monotonic() > deadline:
            return f"not shown; {record}: {entries!r}"
        time.sleep(0.05)


def steer(driver, url):
    driver.open(url)
    driver.execute(RECORD_SAID)
    print("opened", flush=True)
    for line in sys.stdin:
        command, _, argument = line.rstrip("\n").partition(" ")
        if command == "run":
            driver.execute(argument)
            print("ran", flush=True)
        elif command == "await":
            print(await_entry(driver, "saidTexts", argument), flush=True)
        elif command == "await-request":
            print(await_entry(driver, "requests", argument), flush=True)
        elif command == "requests":
            print(json.dumps(driver.execute("return requests")), flush=True)
    return 0


COMMANDS = {"render": render, "press": press, "hold": hold, "fetch": fetch, "steer": steer}


def main(command, chromedriver, chromium, profile, *arguments):
    if command == "steer":
        os.makedirs(os.path.join(profile, "Default"), exist_ok=True)
        with open(os.path.join(profile, "Default", "Preferences"), "w") as preferences:
            json.dump(NO_CONNECTIONS_AHEAD, preferences)
    with browser(chromedriver, chromium, profile) as driver:
        return COMMANDS[command](driver, *arguments)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
