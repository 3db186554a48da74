"""The HTTP libraries that scripts use, one request after another, each
reply checked: http_clients.py CLIENT BASE_URL COUNT [RETRY_SECONDS]. Prints
how many of the requests got their reply, and the first failure; exits 1
unless all did. With RETRY_SECONDS, a request whose connection is refused or
reset before any reply, as while the server serves another client, is made
again for up to that long.

    http.client-new      a new http.client.HTTPConnection per "/h"
    http.client-reused   one HTTPConnection for every "/json?i0=N"
    xmlrpc.client        a new ServerProxy per call through "/x"
    requests.Session     one requests.Session for every "/json?i0=N"
"""
import http.client
import json
import sys
import time
import urllib.parse
import xmlrpc.client

TIMEOUT = 20
REFUSALS = (ConnectionRefusedError, ConnectionResetError, BrokenPipeError)


def set_value_reply(text, n):
    """The reply of "/json?i0=n" shows n as output int_0."""
    return json.loads(text)["outputs"]["int"][0] == n


def new_connections(base):
    address = urllib.parse.urlsplit(base)

    def request(n):
        connection = http.client.HTTPConnection(address.hostname, address.port, timeout=TIMEOUT)
        try:
            connection.request("GET", "/h")
            reply = connection.getresponse()
            return reply.status == 200 and len(reply.read()) > 0
        finally:
            connection.close()
    return request


def reused_connection(base):
    address = urllib.parse.urlsplit(base)
    connection = http.client.HTTPConnection(address.hostname, address.port, timeout=TIMEOUT)

    def request(n):
        connection.request("GET", f"/json?i0={n}")
        reply = connection.getresponse()
        return reply.status == 200 and set_value_reply(reply.read(), n)
    return request


def xmlrpc_proxies(base):
    def request(n):
        return xmlrpc.client.ServerProxy(base + "/x").values.get(n) == ""
    return request


def requests_session(base):
    import requests
    session = requests.Session()

    def request(n):
        reply = session.get(f"{base}/json?i0={n}", timeout=TIMEOUT)
        return reply.status_code == 200 and set_value_reply(reply.text, n)
    return request


def retrying_refusals(request, seconds):
    def retried(n):
        deadline = time.monotonic() + seconds
        while True:
            try:
                return request(n)
            except REFUSALS:
                if time.monotonic() > deadline:
                    raise
    return retried


CLIENTS = {
    "http.client-new": new_connections,
    "http.client-reused": reused_connection,
    "xmlrpc.client": xmlrpc_proxies,
    "requests.Session": requests_session,
}


def main(client, base, count, retry_seconds=None):
    request = CLIENTS[client](base)
    if retry_seconds is not None:
        request = retrying_refusals(request, float(retry_seconds))
    count = int(count)
    got, first_failure = 0, None
    for n in range(count):
        try:
            if request(n):
                got += 1
                continue
            failure = "a wrong reply"
        except Exception as error:  # every failure of the library counts, whatever its kind
            failure = f"{type(error).__name__}: {error}"
        first_failure = first_failure or f"request {n}: {failure}"
    print(f"{client}: {got} of {count}")
    if first_failure:
        print(first_failure)
    return 0 if got == count else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
