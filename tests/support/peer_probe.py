#!/usr/bin/python3
"""A peer for the peer host's own test: what a tool sees of its run.

  peer_probe.py show [STATUS]   writes its argv, working folder, ZK_PROBE,
                                TZ and standard input (hex), then exits
                                with STATUS (default 0)
  peer_probe.py bytes           writes bytes that are not UTF-8
  peer_probe.py message         ends with a text exit message (status 1)
  peer_probe.py raise           ends with an exception (status 1)
  peer_probe.py change          changes argv, folder, environment and
                                sys.path, as a careless tool might
  peer_probe.py pid             writes the process id
"""
import os
import sys


def main():
    mode = sys.argv[1]
    if mode == "show":
        data = sys.stdin.buffer.read()
        print("argv", sys.argv[1:])
        print("cwd", os.getcwd())
        print("probe", os.environ.get("ZK_PROBE"))
        print("tz", os.environ.get("TZ"))
        print("path0", os.path.basename(sys.path[0]))
        print("in", data.hex())
        sys.exit(int(sys.argv[2]) if len(sys.argv) > 2 else 0)
    if mode == "bytes":
        sys.stdout.write("text first\n")
        sys.stdout.buffer.write(b"\xff\x00\xfe\n")
        return
    if mode == "message":
        sys.exit("the tool refuses")
    if mode == "raise":
        raise ValueError("a fault in the tool")
    if mode == "pid":
        print(os.getpid())
        return
    if mode == "change":
        os.chdir("/")
        os.environ["ZK_PROBE"] = "changed"
        sys.path.insert(0, "/nowhere")
        sys.argv.append("extra")
        return


if __name__ == "__main__":
    main()
