#!/usr/bin/python3
"""An FTP server on 127.0.0.1 for tests, with one user and a root folder.

Usage: ftp_server.py --user U --password P --root DIR [--port N]
It binds the port (0: a free one), prints the chosen port on a line of its
own on standard output and serves until it is terminated. Passive transfers
use free ports on 127.0.0.1 as well.
"""

import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--user", required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--root", required=True)
    ap.add_argument("--port", type=int, default=0)
    args = ap.parse_args()

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    authorizer = DummyAuthorizer()
    # List, retrieve, store, make folders; no delete or rename, so a test
    # sees exactly what the client wrote.
    authorizer.add_user(args.user, args.password, args.root, perm="elrwmM")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.permit_foreign_addresses = False
    Handler.auth_failed_timeout = 0.05   # answer a wrong password at once
    server = FTPServer(("127.0.0.1", args.port), Handler)
    sys.stdout.write("%d\n" % server.socket.getsockname()[1])
    sys.stdout.flush()
    try:
        server.serve_forever(handle_exit=True)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
