"""Calls one method through an XML-RPC endpoint and prints the repr of what
it gave: xmlrpc_call.py URL. Only the standard library."""
import sys
import time
import xmlrpc.client

# The server listens again after each reply; a refused connection in
# between is tried again, for at most this long.
RETRY_SECONDS = 5.0


def main(url):
    deadline = time.monotonic() + RETRY_SECONDS
    while True:
        try:
            result = xmlrpc.client.ServerProxy(url).values.get(3, "name")
            break
        except ConnectionRefusedError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)
    print(repr(result))


if __name__ == "__main__":
    main(*sys.argv[1:])
