#!/bin/sh
# Runs the application's threads program; under ThreadSanitizer the first
# report fails it (TSAN_OPTIONS is read only by that build).
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$2" exec "$1"
