"""Clients that wait behind a busy server, from a process of their own.

A first client begins its request and holds the server while COUNT clients
connect, each sending "/set?i0=K" (K from 1, in that order), and IDLE more
connect and send nothing; then the first ends its request. Every reply is
read to the end. Prints one line, "answered N of COUNT", then one line for
each wrong reply.

usage: waiting_clients.py PORT COUNT IDLE
"""

import resource
import socket
import sys
import time

REPLY_TIMEOUT = 60.0


def raise_open_files_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft != hard:
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def connected(port):
    client = socket.create_connection(("127.0.0.1", port))
    client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return client


def reply_of(client, deadline):
    received = b""
    try:
        while True:
            client.settimeout(max(0.01, deadline - time.monotonic()))
            chunk = client.recv(65536)
            if not chunk:
                break
            received += chunk
    except (ConnectionResetError, socket.timeout) as error:
        return received.decode(errors="replace") + f" ({type(error).__name__})"
    finally:
        client.close()
    return received.decode(errors="replace")


def main(port, count, idle):
    raise_open_files_limit()
    first = connected(port)
    first.sendall(b"G")
    waiting = []
    for k in range(1, count + 1):
        client = connected(port)
        client.sendall(f"GET /set?i0={k} HTTP/1.0\r\n\r\n".encode())
        waiting.append(client)
    idle_ones = [connected(port) for _ in range(idle)]
    first.sendall(b"ET /i HTTP/1.0\r\n\r\n")
    deadline = time.monotonic() + REPLY_TIMEOUT
    wrong = []
    if not reply_of(first, deadline).startswith("0,"):
        wrong.append("first: no reply")
    answered = 0
    for k, client in enumerate(waiting, start=1):
        reply = reply_of(client, deadline)
        if reply == "values set":
            answered += 1
        else:
            wrong.append(f"{k}: {reply!r}")
    for client in idle_ones:
        client.close()
    print(f"answered {answered} of {count}")
    for line in wrong:
        print(line)


if __name__ == "__main__":
    main(int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]))
