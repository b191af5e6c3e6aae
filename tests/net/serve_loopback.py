"""What the loopback test servers share: announce the port, then serve until
killed or until standard input closes (the test that started the server has
ended)."""
import os
import sys
import threading


def serve_until_stdin_closes(server, port):
    print("PORT %d" % port, flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever()
