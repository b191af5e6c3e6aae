#!/usr/bin/python3
"""Loopback FTP server for the URL stream tests: anonymous, read-only, serving
the folder given as argument. Prints "PORT <n>" once listening and serves
until it is killed or its standard input closes."""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

from serve_loopback import serve_until_stdin_closes


def main():
    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(sys.argv[1])
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.masquerade_address = None
    server = FTPServer(("127.0.0.1", 0), handler)
    serve_until_stdin_closes(server, server.address[1])


if __name__ == "__main__":
    main()
