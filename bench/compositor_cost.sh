#!/usr/bin/env bash
# What one pulsing label costs the X server and the compositing manager:
# CPU time of each over a stretch of steady hovering, on plain openbox and
# under picom (xrender, glx), at two screen sizes. Prints a table.
#
#   bench/compositor_cost.sh BUILD_DIR [SECONDS]
set -euo pipefail

build="${1:?build folder}"
seconds="${2:-10}"
ticks=$(getconf CLK_TCK)
work=$(mktemp -d /tmp/hoverpulse-cost-XXXXXX)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

measure() {
  local size="$1" compositor="$2"
  local display_number=$((90 + RANDOM % 100))
  Xvfb ":$display_number" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  local server=$!
  sleep 1
  export DISPLAY=":$display_number"
  HOME="$work" XDG_CONFIG_HOME="$work" openbox --sm-disable >/dev/null 2>&1 &
  sleep 1
  local manager=""
  case "$compositor" in
    none) ;;
    *) picom --config /dev/null --backend "$compositor" >/dev/null 2>&1 & manager=$! ;;
  esac
  sleep 1
  "$build/hoverpulse" >/dev/null 2>&1 &
  local program=$!
  sleep 2
  "$build/screen_recorder" --window Form1 --hover 127,38 --frames 2 \
    --every $((seconds * 1000)) --out "$work/frames" >/dev/null 2>&1 &
  local recorder=$!
  sleep 1
  local server_before manager_before=0 server_after manager_after=0
  server_before=$(cpu_ticks "$server")
  [ -n "$manager" ] && manager_before=$(cpu_ticks "$manager")
  sleep "$seconds"
  server_after=$(cpu_ticks "$server")
  [ -n "$manager" ] && manager_after=$(cpu_ticks "$manager")
  kill "$recorder" "$program" ${manager:+"$manager"} 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  awk -v s=$((server_after - server_before)) -v m=$((manager_after - manager_before)) \
      -v t="$ticks" -v d="$seconds" -v size="$size" -v c="$compositor" \
      'BEGIN { printf "%-10s %-8s %8.2f %% %8.2f %% %8.2f %%\n", size, c,
               100 * s / t / d, 100 * m / t / d, 100 * (s + m) / t / d }'
}

printf '%-10s %-8s %10s %10s %10s\n' screen manager "X server" manager total
for size in 1280x1024 3840x2160; do
  for compositor in none xrender glx; do
    measure "$size" "$compositor"
  done
done
