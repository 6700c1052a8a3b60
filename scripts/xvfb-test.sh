#!/usr/bin/env bash
# Runs a command in a virtual X server of its own (1280x1024, 24 bits, or the screen that
# DMS_XVFB_SCREEN names, as 1600x1200x24) and exits with its status. The server picks a free display number itself (-displayfd), so screenshot tests
# started at the same moment never end up on one server, as they can with xvfb-run -a.
#
#   scripts/xvfb-test.sh command [args...]
set -uo pipefail
command -v Xvfb >/dev/null || { echo "xvfb-test: Xvfb is not installed" >&2; exit 2; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/dms-xvfb.XXXXXX")
xpid=""
cleanup() {
  if [ -n "$xpid" ]; then
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# An empty authority file: the server takes local connections only (no TCP).
touch "$tmp/Xauthority"
mkfifo "$tmp/display"
Xvfb -displayfd 3 -screen 0 "${DMS_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -auth "$tmp/Xauthority" \
  3>"$tmp/display" >"$tmp/server.log" 2>&1 &
xpid=$!
# The server writes its display number once it takes connections (EOF if it died first).
number=""
read -r -t 60 number <"$tmp/display" || true
if [ -z "$number" ]; then
  echo "xvfb-test: the X server did not start:" >&2
  cat "$tmp/server.log" >&2
  exit 2
fi
export DISPLAY=":$number"
"$@"
status=$?
exit $status
