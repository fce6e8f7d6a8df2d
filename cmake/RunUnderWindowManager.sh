#!/usr/bin/env bash
# RunUnderWindowManager.sh <command...>
# Runs the command on the X server in DISPLAY with a window manager, as on a
# person's desktop: it hands the keyboard back to a window when a dialog over
# it closes, which a bare X server leaves to no one.
set -u
log=$(mktemp)
trap 'rm -f "$log"' EXIT
openbox --sm-disable >"$log" 2>&1 &
manager=$!
# The manager has taken the screen once it names itself on the root window.
for _ in $(seq 600); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
  if ! kill -0 "$manager" 2>/dev/null; then
    echo "the window manager did not start on $DISPLAY:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "the window manager did not take the screen within a minute" >&2
  kill "$manager"
  exit 1
fi
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit $status
