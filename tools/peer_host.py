#!/usr/bin/python3
"""Runs the test peers (the tools a test runs as a program) for one test
program in one interpreter, so that a peer costs a call rather than an
interpreter's start: the tests run a few thousand of them, and starting
Python was most of the test run's time.

Each request runs one tool as `python3 TOOL ARGS...` would run it: in a
fresh `__main__` namespace, with its own argv, standard input, standard
output, working folder and environment, which are put back afterwards. Its
standard error is this process's. Modules a tool imports stay loaded for the
next one: the tools keep no state in them.

Frames on standard input and output, all numbers u32 little-endian:
  request:  count n, then n strings (length, bytes): the working folder,
            the tool's path, its arguments; then the environment as one
            string of NUL-separated NAME=VALUE entries; then the input
  answer:   the exit status (i32), the output (length, bytes)
The host ends at the end of its input.
"""
import io
import os
import runpy
import struct
import sys
import time
import traceback


def read_exact(stream, size):
    data = stream.read(size)
    if data is None or len(data) != size:
        raise EOFError
    return data


def read_blob(stream):
    (size,) = struct.unpack("<I", read_exact(stream, 4))
    return read_exact(stream, size)


def exit_status(code):
    """The exit status Python gives a SystemExit with this code."""
    if code is None:
        return 0
    if isinstance(code, int):
        return code & 0xFF
    print(code, file=sys.stderr)
    return 1


def run_tool(folder, path, args, environment, data):
    saved = (sys.argv, sys.stdin, sys.stdout, list(sys.path), dict(os.environ))
    out = io.BytesIO()
    status = 0
    try:
        os.chdir(folder)
        os.environ.clear()
        os.environ.update(environment)
        time.tzset()
        sys.argv = [path] + args
        # As the interpreter sets them up on Linux: UTF-8 text split at "\n".
        sys.stdin = io.TextIOWrapper(io.BytesIO(data), encoding="utf-8", errors="surrogateescape",
                                     newline="\n")
        sys.stdout = io.TextIOWrapper(out, encoding="utf-8", errors="surrogateescape", newline="\n",
                                      write_through=True)
        sys.path[0] = os.path.dirname(os.path.abspath(path))
        runpy.run_path(path, run_name="__main__")
    except SystemExit as e:
        status = exit_status(e.code)
    except BaseException:  # noqa: B902 - the tool's failure is its exit status
        traceback.print_exc()
        status = 1
    finally:
        try:
            sys.stdout.flush()
        except ValueError:
            pass
        text = out.getvalue()
        sys.argv, sys.stdin, sys.stdout = saved[0], saved[1], saved[2]
        sys.path[:] = saved[3]
        os.environ.clear()
        os.environ.update(saved[4])
        time.tzset()
        # Between tools the host stays where no test removes the folder.
        os.chdir("/")
        sys.stderr.flush()
    return status, text


def main():
    os.chdir("/")
    requests = sys.stdin.buffer
    answers = sys.stdout.buffer
    while True:
        try:
            (count,) = struct.unpack("<I", read_exact(requests, 4))
            fields = [os.fsdecode(read_blob(requests)) for _ in range(count)]
            environment = {}
            for entry in read_blob(requests).split(b"\0"):
                name, sep, value = entry.partition(b"=")
                if sep:
                    environment[os.fsdecode(name)] = os.fsdecode(value)
            data = read_blob(requests)
        except EOFError:
            return 0
        if len(fields) < 2:
            return 2
        status, text = run_tool(fields[0], fields[1], fields[2:], environment, data)
        answers.write(struct.pack("<iI", status, len(text)) + text)
        answers.flush()


if __name__ == "__main__":
    sys.exit(main())
