"""`patchhost edit` of a patch text in a folder of its own, with its canvas
on a free port: for the scripts that drive the canvas in a browser (the
benchmark, the README's screenshot).
"""
import os
import signal
import subprocess
import tempfile
import threading

from webdriver import free_port  # noqa: F401 (for the scripts that take the demo on a free port)

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
START_TIMEOUT = 60.0
# The modules of large_patch in a row.
COLUMNS = 20


def demo_patch(server_port, page_from_anywhere=True):
    """The demo, its XServer on server_port; its page found from any folder,
    or from the project's root only, as the demo names it."""
    with open(os.path.join(ROOT, "examples", "demo.patch")) as demo:
        text = demo.read().replace("  port 8080\n", f"  port {server_port}\n")
    page = os.path.join(ROOT, "examples", "page.html")
    return text.replace('"examples/page.html"', f'"{page}"') if page_from_anywhere else text


def large_patch(modules, server_port=None):
    """Integer modules, each linked to a Print, in rows of COLUMNS pairs;
    with server_port, the demo's XServer and its switch above them."""
    lines = []
    if server_port:
        lines += ["load xserver", "module srv XServer 40 -420 120 360", f"  port {server_port}",
                  "module on Integer -120 -420 80 40", "  value 1"]
    pairs = modules // 2
    for index in range(pairs):
        x = 20 + (index % COLUMNS) * 250
        y = 20 + (index // COLUMNS) * 80
        lines += [f"module integer{index} Integer {x} {y} 80 40", f"  value {index}",
                  f"module print{index} Print {x + 120} {y} 90 60"]
    lines += [f"link integer{index}.out print{index}.int" for index in range(pairs)]
    if server_port:
        lines += ["link on.out srv.readInput"]
    return "\n".join(lines) + "\n"


class EditedPatch:
    """The canvas's address is url once the program has printed it on stderr.
    The program runs in the patch's folder unless run_in names another; the
    canvas listens on canvas_port, or on a free port."""

    def __init__(self, patchhost, text, run_in=None, canvas_port=0):
        self.folder = tempfile.TemporaryDirectory(prefix="edited-patch-")
        self.path = os.path.join(self.folder.name, "edited.patch")
        with open(self.path, "w") as patch:
            patch.write(text)
        self.process = subprocess.Popen([os.path.abspath(patchhost), "edit", self.path, "--canvas", f"127.0.0.1:{canvas_port}"],
                                        cwd=run_in or self.folder.name, stdin=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.url = None
        found = threading.Event()

        def read_errors():
            for line in self.process.stderr:
                if line.startswith("canvas: http://") and not self.url:
                    self.url = line.split(" ", 1)[1].strip()
                    found.set()
            found.set()

        threading.Thread(target=read_errors, daemon=True).start()
        if not found.wait(START_TIMEOUT) or not self.url:
            self.close()
            raise RuntimeError("patchhost edit did not say where its canvas is")

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        self.close()

    def close(self):
        self.process.send_signal(signal.SIGINT)
        try:
            self.process.wait(timeout=START_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.folder.cleanup()
