"""Headless Chromium as a client of a served page, driven through
chromedriver (host/testing/webdriver.py).

    chromium_page.py render CHROMEDRIVER CHROMIUM PROFILE_FOLDER URL
        prints the text of the rendered page
    chromium_page.py press CHROMEDRIVER CHROMIUM PROFILE_FOLDER URL BUTTON_TEXT EXPECTED_TEXT
        presses the button and waits until a later render of the page holds
        EXPECTED_TEXT; prints "shown", or what went wrong and exits 1
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "host", "testing"))
from webdriver import ELEMENT_KEY, NO_SUCH_ELEMENT, STALE_ELEMENT, WebDriverError, browser  # noqa: E402

RENDER_TIMEOUT = 20.0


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


def render(driver, url):
    driver.open(url)
    print(driver.page_text())
    return 0


def press(driver, url, button_text, expected_text):
    driver.open(url)
    if expected_text in driver.page_text():
        print(f"the page shows {expected_text!r} before the press")
        return 1
    press_button(driver, button_text, time.monotonic() + RENDER_TIMEOUT)
    deadline = time.monotonic() + RENDER_TIMEOUT
    text = ""
    while time.monotonic() < deadline:
        text = driver.page_text()
        if expected_text in text:
            print("shown")
            return 0
        time.sleep(0.1)
    print(f"after the press the page shows {text!r}, without {expected_text!r}")
    return 1


COMMANDS = {"render": render, "press": press}


def main(command, chromedriver, chromium, profile, *arguments):
    with browser(chromedriver, chromium, profile) as driver:
        return COMMANDS[command](driver, *arguments)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
