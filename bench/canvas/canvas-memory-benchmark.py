"""make bench: the memory of `patchhost edit` while its tabs ask for the patch.

    canvas-memory-benchmark.py PATCHHOST

The host's resident memory (VmRSS) after the first GET /api/patch of a patch
of 5,000 modules, and after 1,000 more, 8 at once (target: within twice the
first); then the same with a move before each GET, so that every reply is
the JSON of a patch that changed.
"""
import http.client
import json
import os
import sys
import threading
from concurrent.futures import ThreadPoolExecutor
from urllib.parse import urlsplit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "host", "testing"))
from edited_patch import EditedPatch, large_patch  # noqa: E402

MODULES = 5000
AT_ONCE = 8
GETS = 1000
CHANGED_GETS = 200


def resident_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


class Canvas:
    def __init__(self, url):
        address = urlsplit(url)
        self.host, self.port = address.hostname, address.port
        self.moves = 0
        self.lock = threading.Lock()

    def request(self, method, path, body=None):
        connection = http.client.HTTPConnection(self.host, self.port, timeout=60)
        try:
            headers = {"Content-Type": "application/json"} if body is not None else {}
            connection.request(method, path, body=body, headers=headers)
            reply = connection.getresponse()
            return len(reply.read())
        finally:
            connection.close()

    def patch(self, _=None):
        return self.request("GET", "/api/patch")

    def moved_patch(self, _=None):
        with self.lock:
            self.moves += 1
            x = self.moves % 100
        self.request("POST", "/api/edit", json.dumps({"op": "move", "module": "integer0", "x": x, "y": 20}))
        return self.patch()


def row(name, first, after):
    print(f"{name:58} {first:10.1f} {after:10.1f} {after / first:8.2f}")


def main(patchhost):
    print(f"The memory of patchhost edit with {MODULES} modules, GET /api/patch {AT_ONCE} at once"
          " (target: after within 2.00 times after the first)")
    print(f"{'':58} {'first MiB':>10} {'after MiB':>10} {'ratio':>8}")
    with EditedPatch(patchhost, large_patch(MODULES)) as edited:
        canvas = Canvas(edited.url)
        size = canvas.patch()
        first = resident_mib(edited.process.pid)
        with ThreadPoolExecutor(AT_ONCE) as requests:
            list(requests.map(canvas.patch, range(GETS)))
        row(f"{GETS} GETs of the same patch ({size / 1024 / 1024:.1f} MiB each)", first,
            resident_mib(edited.process.pid))
        with ThreadPoolExecutor(AT_ONCE) as requests:
            list(requests.map(canvas.moved_patch, range(CHANGED_GETS)))
        row(f"then {CHANGED_GETS} GETs, each after a move", first, resident_mib(edited.process.pid))
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
