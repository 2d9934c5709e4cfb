#!/usr/bin/python3
"""A small HTTP/1.1 server on 127.0.0.1 for tests of downloads and uploads.

It binds the given port (0: a free one), prints the chosen port on a line of
its own on standard output and serves until it is terminated.

GET and HEAD serve the files below --root (the path is percent-decoded;
"." and ".." segments and backslashes are refused with 404).
PUT bodies are recorded when --record is given: the n-th PUT (from 1) is
written as <record>/put-<n>.body and its request line and headers as
<record>/put-<n>.meta ("method path" on the first line, then the headers).
The bodies are never stored under the name the client asked for.

Modes (--mode) decide how the server misbehaves:
  normal       GET honours a single "Range: bytes=a-b" with 206; PUT gets 201
  range200     GET ignores Range and answers 200 with the whole file
  short        GET announces the whole length, sends half of the body and
               closes the connection
  wronglength  GET announces half of the length and sends the whole body,
               then closes the connection
  drop         every request: the connection is closed without an answer
  put500       PUT: the body is read (and recorded), the answer is 500
"""

import argparse
import os
import re
import socketserver
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler

MODES = ("normal", "range200", "short", "wronglength", "drop", "put500")


def local_file(root, request_path):
    """Maps a request path to a regular file below root (no link, no "." or
    ".." step, no backslash or NUL), or None."""
    if not root:
        return None
    path = urllib.parse.unquote(request_path.split("?", 1)[0])
    parts = [p for p in path.split("/") if p]
    if not parts or any(p in (".", "..") or "\\" in p or "\0" in p for p in parts):
        return None
    full = os.path.join(root, *parts)
    if not os.path.isfile(full) or os.path.islink(full):
        return None
    return full


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FaultServer/1"

    def log_message(self, fmt, *args):  # keep the test output quiet
        pass

    # -- helpers -------------------------------------------------------

    def _send_simple(self, code, body=b"", close=False):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)

    def _drop(self):
        self.close_connection = True
        try:
            self.connection.shutdown(2)
        except OSError:
            pass

    def _local_file(self):
        return local_file(self.server.root, self.path)

    def _read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            chunks = []
            while True:
                line = self.rfile.readline(1024)
                if not line:
                    raise ConnectionError("chunked body cut short")
                size = int(line.split(b";", 1)[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline(1024) not in (b"\r\n", b"\n", b""):
                        pass
                    return b"".join(chunks)
                chunks.append(self.rfile.read(size))
                self.rfile.readline(1024)
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if len(body) != length:
            raise ConnectionError("body cut short")
        return body

    def _record(self, body):
        record = self.server.record
        if not record:
            return
        with self.server.lock:
            self.server.put_count += 1
            n = self.server.put_count
        base = os.path.join(record, "put-%d" % n)
        with open(base + ".body.part", "wb") as f:
            f.write(body)
        with open(base + ".meta.part", "w", encoding="latin-1") as f:
            f.write("%s %s\n" % (self.command, self.path))
            for k, v in self.headers.items():
                f.write("%s: %s\n" % (k, v))
        # Readers see only whole records.
        os.replace(base + ".meta.part", base + ".meta")
        os.replace(base + ".body.part", base + ".body")

    def handle_expect_100(self):
        if self.server.mode == "drop":
            self._drop()
            return False
        return super().handle_expect_100()

    # -- methods -------------------------------------------------------

    def do_GET(self):
        mode = self.server.mode
        if mode == "drop":
            return self._drop()
        full = self._local_file()
        if full is None:
            return self._send_simple(404, b"not found\n")
        with open(full, "rb") as f:
            data = f.read()
        size = len(data)

        if mode == "short":
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.send_header("Connection", "close")
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(data[: size // 2])
                self.wfile.flush()
            return self._drop()
        if mode == "wronglength":
            self.send_response(200)
            self.send_header("Content-Length", str(size // 2))
            self.send_header("Connection", "close")
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(data)
                self.wfile.flush()
            return self._drop()

        rng = self.headers.get("Range")
        m = re.fullmatch(r"bytes=(\d*)-(\d*)", rng.strip()) if rng else None
        if m and mode != "range200" and (m.group(1) or m.group(2)):
            if m.group(1):
                first = int(m.group(1))
                last = int(m.group(2)) if m.group(2) else size - 1
            else:
                first = max(0, size - int(m.group(2)))
                last = size - 1
            last = min(last, size - 1)
            if first >= size or first > last:
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % size)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            part = data[first : last + 1]
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
            self.send_header("Content-Length", str(len(part)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(part)
            return

        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.send_header("Accept-Ranges", "bytes" if mode == "normal" else "none")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    do_HEAD = do_GET

    def do_PUT(self):
        mode = self.server.mode
        if mode == "drop":
            return self._drop()
        try:
            body = self._read_body()
        except (ConnectionError, ValueError):
            return self._drop()
        self._record(body)
        if mode == "put500":
            return self._send_simple(500, b"failed\n", close=True)
        self._send_simple(201, b"")


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--mode", choices=MODES, default="normal")
    ap.add_argument("--root", default=None, help="folder of the files served by GET")
    ap.add_argument("--record", default=None, help="folder that receives the PUT bodies")
    args = ap.parse_args()

    server = Server(("127.0.0.1", args.port), Handler)
    server.mode = args.mode
    server.root = os.path.abspath(args.root) if args.root else None
    server.record = os.path.abspath(args.record) if args.record else None
    server.put_count = 0
    server.lock = threading.Lock()

    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
