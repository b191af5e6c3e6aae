#!/usr/bin/python3
"""Loopback HTTP(S) server for the URL stream tests.

Prints "PORT <n>" once listening on 127.0.0.1 and serves until it is killed
or its standard input closes. Body bytes follow one pattern everywhere:
byte i = base[i & 0xFFFF] ^ ((i >> 16) * 7 & 0xFF), base[j] = (j * 31 ^ j >> 8) & 0xFF,
so a client can check every byte it receives.
"""
import argparse
import socket
import ssl
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

from serve_loopback import serve_until_stdin_closes

BASE = bytes(((j * 31) ^ (j >> 8)) & 0xFF for j in range(65536))
TABLES = [bytes(b ^ ((k * 7) & 0xFF) for b in range(256)) for k in range(256)]
COUNTERS = {}
COUNTERS_LOCK = threading.Lock()


def pattern(start, end):
    """The pattern bytes from offset start up to end, in pieces of at most 64 KiB."""
    pos = start
    while pos < end:
        block = pos >> 16
        lo = pos & 0xFFFF
        hi = min(65536, lo + (end - pos))
        yield BASE[lo:hi].translate(TABLES[block & 0xFF])
        pos += hi - lo


def bump(key):
    with COUNTERS_LOCK:
        COUNTERS[key] = COUNTERS.get(key, 0) + 1
        return COUNTERS[key]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def arg(self, name, default=None):
        values = self.query.get(name)
        return values[0] if values else default

    def num(self, name, default=0):
        return int(self.arg(name, default))

    def start(self, code, length=None, extra=()):
        self.send_response_only(code)
        if length is not None:
            self.send_header("Content-Length", str(length))
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def send_pattern(self, start, end, chunk=None, delay=0.0):
        step = chunk or 65536
        pos = start
        while pos < end:
            for piece in pattern(pos, min(end, pos + step)):
                self.wfile.write(piece)
            pos = min(end, pos + step)
            if delay:
                self.wfile.flush()
                time.sleep(delay)

    def do_GET(self):
        self.route(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.route(self.rfile.read(length))

    def route(self, body):
        parts = urlsplit(self.path)
        self.query = parse_qs(parts.query)
        name = parts.path.strip("/").split("/")[0] or "data"
        handler = getattr(self, "serve_" + name, None)
        if handler is None:
            self.start(404, 9)
            self.wfile.write(b"not found")
            return
        try:
            handler(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def serve_data(self, body):
        size = self.num("size", 1000)
        nolen = self.arg("nolen") == "1"
        extra = [("Content-Type", self.arg("type", "application/octet-stream"))]
        self.start(200, None if nolen else size, extra)
        self.send_pattern(0, size, self.num("chunk", 0), self.num("delay", 0) / 1000.0)

    def serve_videoplayback(self, body):
        # The first `fails` requests of a key (1 unless given) break off
        # after fail_at bytes.
        size, fail_at = self.num("size"), self.num("fail_at")
        if bump("video:" + self.arg("key", "")) <= self.num("fails", 1):
            self.start(200, size)
            self.send_pattern(0, fail_at)
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        self.start(200, size)
        self.send_pattern(0, size)

    def serve_redirect(self, body):
        step = self.path.split("?")[0].strip("/").split("/")
        size = self.num("size", 1000)
        if len(step) == 1:
            self.start(302, 0, [("Location", "/redirect/2?size=%d" % size)])
        else:
            self.start(301, 0, [("Location", "/data?size=%d" % size)])

    def serve_to(self, body):
        self.start(302, 0, [("Location", self.arg("url"))])

    def serve_loop(self, body):
        self.start(302, 0, [("Location", "/loop")])

    def serve_moved(self, body):
        # A redirect without a Location: nothing to follow.
        self.start(302, 0)

    def serve_forbidden(self, body):
        if bump("403:" + self.arg("key", "")) <= self.num("n"):
            self.start(403, 6)
            self.wfile.write(b"denied")
            return
        self.serve_data(body)

    def serve_status(self, body):
        code = self.num("code", 500)
        text = ("status %d" % code).encode()
        self.start(code, len(text))
        self.wfile.write(text)

    def serve_trickle(self, body):
        self.start(200, 100)
        for piece in pattern(0, 100):
            for i in range(len(piece)):
                self.wfile.write(piece[i:i + 1])
                self.wfile.flush()
                time.sleep(3)

    def serve_drop(self, body):
        size, at = self.num("size"), self.num("at")
        self.start(200, size)
        self.send_pattern(0, at)
        self.wfile.flush()
        self.connection.shutdown(socket.SHUT_RDWR)

    def serve_more(self, body):
        self.start(200, self.num("announce"))
        self.send_pattern(0, self.num("send"))

    def serve_echo(self, body):
        lines = [self.requestline]
        lines += ["%s: %s" % (k, v) for k, v in self.headers.items()]
        text = ("\r\n".join(lines) + "\r\n\r\n").encode() + body
        self.start(200, len(text), [("Content-Type", "text/plain")])
        self.wfile.write(text)

    def serve_coded(self, body):
        # `size` zero bytes gzip-compressed and sent under the transfer
        # coding `coding` (e.g. "gzip, chunked"); chunked framing when it is
        # named, else the body ends with the connection.
        coding, size = self.arg("coding", "gzip, chunked"), self.num("size", 1 << 20)
        chunked = "chunked" in coding
        self.start(200, None, [("Transfer-Encoding", coding)])
        packer = zlib.compressobj(9, zlib.DEFLATED, 31)
        zeros = bytes(1 << 20)

        def send(data):
            if data and chunked:
                data = b"%x\r\n" % len(data) + data + b"\r\n"
            self.wfile.write(data)

        left = size
        while left > 0:
            send(packer.compress(zeros[:min(left, len(zeros))]))
            left -= min(left, len(zeros))
        send(packer.flush())
        if chunked:
            self.wfile.write(b"0\r\n\r\n")

    def serve_raw(self, body):
        # Header lines exactly as given ("h", repeatable), then "body".
        text = self.arg("body", "raw body").encode()
        head = "HTTP/1.1 200 OK\r\n" + "".join(h + "\r\n" for h in self.query.get("h", []))
        self.wfile.write(head.encode() + b"Connection: close\r\n\r\n" + text)
        self.close_connection = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    options = parser.parse_args()
    ThreadingHTTPServer.request_queue_size = 256  # many streams connect at once
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if options.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.tls[0], options.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    serve_until_stdin_closes(server, server.server_address[1])


if __name__ == "__main__":
    main()
