#!/bin/sh
# Runs the ThreadSanitizer program when it was built; 77 (skipped) when not.
[ -x "$1" ] || { echo "ThreadSanitizer program not built: skipped"; exit 77; }
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$2" exec "$1"
