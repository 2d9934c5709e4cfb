#!/usr/bin/python3
"""An HTTP/1.1 server on 127.0.0.1 whose answers to ranged GETs are wrong.

It binds the given port (0: a free one), prints the chosen port on a line of
its own on standard output and serves the files below --root until it is
terminated. A GET without Range gets 200 and the whole file.

Modes (--mode) for a GET with "Range: bytes=a-b" or "bytes=a-":
  shifted     206 with the range one byte later than asked ("a+1-b"), and
              those bytes
  wrongtotal  206 with the bytes asked for, but a Content-Range whose total
              is one byte more than the file
  norange     206 with the bytes asked for and no Content-Range at all
"""

import argparse
import os
import re
import socketserver
import sys
from http.server import BaseHTTPRequestHandler

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from http_fault_server import local_file  # noqa: E402

MODES = ("shifted", "wrongtotal", "norange")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FaultExtra/1"

    def log_message(self, fmt, *args):
        pass

    def _file(self):
        return local_file(self.server.root, self.path)

    def do_GET(self):
        full = self._file()
        if full is None:
            body = b"not found\n"
            self.send_response(404)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        with open(full, "rb") as f:
            data = f.read()
        size = len(data)
        rng = self.headers.get("Range")
        m = re.fullmatch(r"bytes=(\d+)-(\d*)", rng.strip()) if rng else None
        if not m:
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            self.wfile.write(data)
            return
        first = int(m.group(1))
        last = min(int(m.group(2)), size - 1) if m.group(2) else size - 1
        total = size
        mode = self.server.mode
        if mode == "shifted":
            first = min(first + 1, last)
        elif mode == "wrongtotal":
            total = size + 1
        part = data[first : last + 1]
        self.send_response(206)
        if mode != "norange":
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, total))
        self.send_header("Content-Length", str(len(part)))
        self.end_headers()
        self.wfile.write(part)


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--mode", choices=MODES, required=True)
    ap.add_argument("--root", required=True)
    args = ap.parse_args()

    server = Server(("127.0.0.1", args.port), Handler)
    server.mode = args.mode
    server.root = os.path.abspath(args.root)
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
