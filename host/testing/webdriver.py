"""Headless Chromium driven through chromedriver's WebDriver HTTP interface,
with the standard library only: what the browser tests of several folders
share.

    with browser(CHROMEDRIVER, CHROMIUM, PROFILE_FOLDER) as driver:
        driver.open(url)
        ...
"""
import contextlib
import fcntl
import json
import os
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

# Every wait is bounded: Chromium starts slowly on a busy machine.
START_TIMEOUT = 30.0
STALE_ELEMENT = "stale element reference"
NO_SUCH_ELEMENT = "no such element"
ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"


# The ports that tests take turns at, as host/testing/TestPorts.cpp gives them:
# outside the kernel's range for port 0, each held by a lock file that every
# test process shares, until the process ends.
LOWEST_TEST_PORT = 10000
HIGHEST_TEST_PORT = 65535
_held_port_locks = []


def _ephemeral_ports():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as ports:
            low, high = (int(word) for word in ports.read().split())
            return low, high
    except (OSError, ValueError):
        return 32768, 60999


def _bindable(port):
    with socket.socket() as probe:
        try:
            probe.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


def free_port():
    """A port for a test's server that no other test and no probe of a free port can take."""
    low, high = _ephemeral_ports()
    folder = os.path.join(tempfile.gettempdir(), "patchhost-test-ports")
    os.makedirs(folder, exist_ok=True)
    span = HIGHEST_TEST_PORT - LOWEST_TEST_PORT
    start = LOWEST_TEST_PORT + (os.getpid() + len(_held_port_locks)) % span
    for offset in range(span + 1):
        port = LOWEST_TEST_PORT + (start - LOWEST_TEST_PORT + offset) % (span + 1)
        if low <= port <= high:
            continue
        lock = open(os.path.join(folder, str(port)), "a")
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            lock.close()
            continue
        if _bindable(port):
            _held_port_locks.append(lock)
            return port
        lock.close()
    raise RuntimeError("no free port for a test")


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

    def open(self, url):
        self.session_call("POST", "/url", {"url": url})

    def find(self, css):
        """The element's reference, for the calls that take one."""
        return self.session_call("POST", "/element", {"using": "css selector", "value": css})

    def execute(self, script, *arguments):
        """Runs the script's body in the page and gives what it returns."""
        return self.session_call("POST", "/execute/sync", {"script": script, "args": list(arguments)})

    def execute_async(self, script, *arguments):
        """Runs the script's body, which calls its last argument with the result."""
        return self.session_call("POST", "/execute/async", {"script": script, "args": list(arguments)})

    def perform(self, *sources):
        """W3C actions: each source a {"type", "id", "actions", ...} dictionary."""
        self.session_call("POST", "/actions", {"actions": list(sources)})
        self.session_call("DELETE", "/actions")

    def page_text(self):
        try:
            body = self.find("body")
            return self.session_call("GET", f"/element/{body[ELEMENT_KEY]}/text")
        except WebDriverError as failure:
            if failure.error in (STALE_ELEMENT, NO_SUCH_ELEMENT):
                return ""
            raise


@contextlib.contextmanager
def browser(chromedriver, chromium, profile):
    """A chromedriver on a free port with one session of Chromium; both end
    when the block does."""
    port = free_port()
    service = subprocess.Popen([chromedriver, f"--port={port}"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    driver = Driver(port)
    try:
        driver.wait_until_ready(time.monotonic() + START_TIMEOUT)
        driver.start_session(chromium, profile)
        yield driver
    finally:
        try:
            driver.end_session()
        finally:
            service.terminate()
            service.wait(timeout=START_TIMEOUT)


class CheckFailed(Exception):
    pass


def wait_for(what, condition, timeout):
    """The condition's first true value, looked at until the timeout; CheckFailed after it."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise CheckFailed(f"waited in vain for {what}")
        time.sleep(0.03)


def run_checks(checks):
    """Runs each check, prints "ok NAME" or "FAIL NAME: why", and gives the exit status: 1 if any failed."""
    failed = False
    for check in checks:
        try:
            check()
            print(f"ok {check.__name__}", flush=True)
        except Exception as failure:  # a failed check is reported, and the next ones still run
            failed = True
            print(f"FAIL {check.__name__}: {failure}", flush=True)
    return 1 if failed else 0
