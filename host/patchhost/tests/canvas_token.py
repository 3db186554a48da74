"""A canvas that asks for its token, in headless Chromium: the page opened at
the address that patchhost printed gives the token for its cookie and takes
it out of the address bar, and goes on with the cookie alone.

    canvas_token.py CHROMEDRIVER CHROMIUM PROFILE_FOLDER CANVAS_URL_WITH_TOKEN

The patch holds three modules and one link. Prints "ok CHECK" or
"FAIL CHECK: what went wrong" for each check, in order (a later one builds
on the earlier ones). Exits 1 if any failed.
"""
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from webdriver import CheckFailed, browser, run_checks, wait_for  # noqa: E402

WAIT = 20.0


def checks(driver, url):
    token = urllib.parse.parse_qs(urllib.parse.urlsplit(url).query)["token"][0]
    bare = url.split("?")[0]

    def wait(what, script, *arguments):
        return wait_for(what, lambda: driver.execute(script, *arguments), WAIT)

    def shown_and_in_touch():
        wait("the patch drawn", "return document.querySelectorAll('[data-module]').length === 3")
        wait("the stream open", "return document.getElementById('connection').dataset.connection === 'open'")

    def the_page_gives_its_token_for_a_cookie_and_drops_it_from_the_address():
        driver.open(url)
        shown_and_in_touch()
        address = driver.execute("return location.href")
        if token in address or address != bare:
            raise CheckFailed(f"the address bar holds {address}")
        if token in driver.execute("return document.cookie"):
            raise CheckFailed("the page's scripts can read the token")

    def an_edit_of_the_page_is_made_with_the_cookie():
        status = driver.execute_async(
            "fetch('/api/edit', {method: 'POST', headers: {'Content-Type': 'application/json'},"
            " body: JSON.stringify({op: 'move', module: 'n', x: 40, y: 40})})"
            ".then(r => arguments[0](r.status))")
        if status != 200:
            raise CheckFailed(f"the edit got {status}")

    def a_reload_without_the_token_goes_on_with_the_cookie():
        driver.open(bare)
        shown_and_in_touch()

    def without_the_cookie_the_page_is_refused_and_told_why():
        # WebDriver's own call leaves a cookie whose path is not the page's.
        driver.session_call("POST", "/goog/cdp/execute", {"cmd": "Network.clearBrowserCookies", "params": {}})
        driver.open(bare)
        refusal = driver.execute_async(
            "fetch('/api/patch').then(r => r.json().then(b => arguments[0]([r.status, b.error])))")
        if refusal != [403, "the canvas asks for its token: open the address with ?token= that patchhost printed"]:
            raise CheckFailed(f"the patch was read without the cookie: {refusal}")
        if driver.execute("return document.querySelectorAll('[data-module]').length"):
            raise CheckFailed("the patch is drawn without the cookie")

    return [the_page_gives_its_token_for_a_cookie_and_drops_it_from_the_address,
            an_edit_of_the_page_is_made_with_the_cookie, a_reload_without_the_token_goes_on_with_the_cookie,
            without_the_cookie_the_page_is_refused_and_told_why]


def main(chromedriver, chromium, profile, url):
    with browser(chromedriver, chromium, profile) as driver:
        driver.session_call("POST", "/timeouts", {"script": int(WAIT * 1000)})
        return run_checks(checks(driver, url))


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
