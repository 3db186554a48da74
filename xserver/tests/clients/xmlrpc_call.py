"""Calls one method through an XML-RPC endpoint and prints the repr of what
it gave: xmlrpc_call.py URL. Only the standard library. One try: the server
listens from the moment it says where."""
import sys
import xmlrpc.client


def main(url):
    print(repr(xmlrpc.client.ServerProxy(url).values.get(3, "name")))


if __name__ == "__main__":
    main(*sys.argv[1:])
