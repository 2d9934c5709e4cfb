#!/usr/bin/python3
"""A stand-in for the operator's activity-code endpoint, for tests.

Listens on 127.0.0.1 (a free port, printed as the first line of standard
output), records every request as one line "<request line>\t<User-Agent>"
in the record file, and answers as the mode says:

  answer PART [PART ...]  HTTP/1.0 200 without a length; each part written
                          on its own (TCP_NODELAY), then the connection closes
  silent                  reads the request and never answers (until the
                          client goes away)
"""
import argparse
import http.server
import socket
import socketserver
import sys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--record", required=True)
    ap.add_argument("mode", choices=["answer", "silent"])
    ap.add_argument("parts", nargs="*")
    args = ap.parse_args()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *unused):
            pass

        def do_GET(self):
            with open(args.record, "a", encoding="latin-1") as f:
                f.write("%s\t%s\n" % (self.requestline, self.headers.get("User-Agent", "")))
            if args.mode == "silent":
                self.rfile.read(1)  # returns when the client closes
                return
            self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n")
            self.wfile.flush()
            for part in args.parts:
                self.wfile.write(part.encode("latin-1"))
                self.wfile.flush()

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
