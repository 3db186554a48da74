"""python3 python-server.py PORT: Python's http.server on 127.0.0.1, answering
every GET with the body of the XServer's "/i" when no values are set."""
import sys
from http.server import BaseHTTPRequestHandler, HTTPServer

BODY = b"0,0,0,0,0,0,0,0,0,0"


class Handler(BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(BODY)))
        self.end_headers()
        self.wfile.write(BODY)

    def log_message(self, format, *args):
        pass  # the other servers log nothing per request either


HTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
