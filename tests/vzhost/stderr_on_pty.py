"""Runs the command given as arguments with its standard error on a
pseudo-terminal and its standard output discarded, then writes everything
the terminal received to standard output and exits with the command's
status. VZ_TEST_EMULATOR, when set and not empty, goes in front of the
command (a cross-built program runs under it)."""
import os
import shlex
import subprocess
import sys


def main():
    command = shlex.split(os.environ.get("VZ_TEST_EMULATOR", "")) + sys.argv[1:]
    master, slave = os.openpty()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=slave)
    os.close(slave)
    received = b""
    while True:
        try:
            piece = os.read(master, 65536)
        except OSError:  # the terminal's last writer closed it
            break
        if not piece:
            break
        received += piece
    os.close(master)
    sys.stdout.buffer.write(received)
    sys.exit(child.wait())


if __name__ == "__main__":
    main()
