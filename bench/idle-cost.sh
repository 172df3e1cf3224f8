#!/usr/bin/env bash
# What the program costs while nobody uses it: nothing copied, no input. It runs on a private
# display (Xvfb) and session bus, in a home of its own, twice: with no window open, and with the
# history panel shown at launch (a fresh home: its first getting-started tip, the search field's
# caret blinking). After it has settled, its voluntary context switches (wake-ups) and CPU time
# are read from /proc over a stretch of idle time, for the main thread and for the whole process,
# with the threads that woke listed.
#
#   bench/idle-cost.sh [executable] [seconds] [closed|open|both]
#
# Defaults: build/release/vanto, 60 s, both. It settles VANTO_IDLE_SETTLE seconds first (5 by
# default; 1 keeps most of the caret's first 10 s of blinking in the measure). Target, either
# way: at most 4 wake-ups a second of the whole process (a caret blink included) and under 0.1 %
# of a core. The clipboard is watched through the display's reports, with no poll at idle.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "${1:-$root/build/release/vanto}")
seconds=${2:-60}
panels=${3:-both}
case "$panels" in
  both) panels="closed open" ;;
  closed | open) ;;
  *) echo "idle-cost: the panel is closed, open or both, not $panels" >&2; exit 2 ;;
esac
settle=${VANTO_IDLE_SETTLE:-5}

if [ ! -x "$exe" ]; then
  echo "idle-cost: no executable at $exe (build the release first)" >&2
  exit 2
fi

work=$(mktemp -d)
xvfb_pid=
bus_pid=
app_pid=
cleanup() {
  for pid in $app_pid $bus_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own: Xvfb writes the display number it took to the descriptor.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "idle-cost: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# A session bus that starts nothing of the machine's.
dbus-daemon --config-file="$root/tests/support/session-bus.conf" --fork --print-address=4 --print-pid=5 \
  4>"$work/bus-address" 5>"$work/bus-pid"
bus_pid=$(cat "$work/bus-pid")
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus-address")

# Per thread: "tid name voluntary nonvoluntary runtime-ns".
sample() {
  for task in /proc/"$app_pid"/task/*; do
    local tid name voluntary nonvoluntary runtime
    tid=${task##*/}
    name=$(cat "$task/comm" 2>/dev/null) || continue
    voluntary=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null) || continue
    nonvoluntary=$(awk '/^nonvoluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null) || continue
    runtime=$(awk '{print $1}' "$task/schedstat" 2>/dev/null) || continue
    echo "$tid ${name// /_} $voluntary $nonvoluntary $runtime"
  done
}

# One run: a fresh home, the panel closed or shown at launch.
measure() {
  local panel=$1
  # A home of its own.
  export HOME="$work/home-$panel"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  export XDG_STATE_HOME="$HOME/.local/state" XDG_RUNTIME_DIR="$HOME/runtime"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  local show=false
  [ "$panel" = open ] && show=true
  mkdir -p "$XDG_CONFIG_HOME/com.nimbra.vanto"
  cat >"$XDG_CONFIG_HOME/com.nimbra.vanto/defaults.json" <<JSON
{"values": {"vanto.showClipboardOnLaunch": {"type": "bool", "value": $show}}}
JSON
  unset QT_QPA_PLATFORM

  "$exe" >"$work/log-$panel" 2>&1 &
  app_pid=$!
  sleep "$settle"
  if ! kill -0 "$app_pid" 2>/dev/null; then
    echo "idle-cost: the program ended during start-up:" >&2
    cat "$work/log-$panel" >&2
    exit 1
  fi

  sample >"$work/before"
  sleep "$seconds"
  sample >"$work/after"

  echo "idle cost of $exe, panel $panel, over $seconds s (after $settle s of start-up)"
  awk -v main="$app_pid" -v seconds="$seconds" '
    NR == FNR { voluntary[$1] = $3; runtime[$1] = $5; next }
    {
      wakes = $3 - voluntary[$1]
      cpu = $5 - runtime[$1]
      if (!($1 in voluntary)) { wakes = $3; cpu = $5 }
      total_wakes += wakes
      total_cpu += cpu
      if ($1 == main) { main_wakes = wakes; main_cpu = cpu }
      if (wakes > 0)
        printf "  thread %-8s %-20s %7.2f wake-ups/s  %7.4f %% of a core\n", $1, $2, wakes / seconds, cpu / 1e7 / seconds
    }
    END {
      printf "main thread:    %7.2f wake-ups/s  %7.4f %% of a core\n", main_wakes / seconds, main_cpu / 1e7 / seconds
      printf "whole process:  %7.2f wake-ups/s  %7.4f %% of a core\n", total_wakes / seconds, total_cpu / 1e7 / seconds
    }' "$work/before" "$work/after"

  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=
}

for panel in $panels; do
  measure "$panel"
done
