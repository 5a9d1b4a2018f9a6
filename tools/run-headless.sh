#!/usr/bin/env bash
# Starts the standalone program on the current (virtual) display and asks it to save a picture of its
# window once it is up. Runs until the program ends (Ctrl-C or SIGTERM).
set -euo pipefail
exe="$1"; shot="$2"; shift 2
export VELBROOK_SCREENSHOT="$shot"
exec "$exe" "$@"
