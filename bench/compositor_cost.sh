#!/usr/bin/env bash
# What one pulsing label costs the X server and the compositing manager:
# CPU time of each while the pointer rests on a label, on plain openbox and
# under picom (xrender, glx), at two screen sizes. The runs alternate between
# the desktops, round after round, and the table gives the median of each
# figure, so that a busy moment of a shared machine skews one run, not the
# table. The ratio is the X server's plus the compositing manager's CPU over
# the X server's on plain openbox at the same size, with the program.
#
# A second table runs one_pixel_ticker instead, a window that flips one pixel
# every 128 ms: the least any program can show a tick, so its figures are the
# floor under the program's on each desktop (FLOOR=0 leaves it out).
#
#   bench/compositor_cost.sh BUILD_DIR [SECONDS] [ROUNDS]
#
# SIZES and MANAGERS (space-separated) pick fewer columns, e.g.
# MANAGERS="none xrender". Idle runs (IDLE=1) leave the pointer off the
# labels, for what the desktop costs with no pulse.
set -euo pipefail

build="$(realpath "${1:?build folder}")"
seconds="${2:-10}"
rounds="${3:-3}"
read -r -a sizes <<<"${SIZES:-1280x1024 3840x2160}"
read -r -a managers <<<"${MANAGERS:-none xrender glx}"
hover="127,38"
[ "${IDLE:-0}" = 1 ] && hover="-50,-50"

for tool in Xvfb openbox picom xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "compositor_cost: $tool is not installed" >&2; exit 1; }
done
programs=(hoverpulse)
[ "${FLOOR:-1}" = 1 ] && programs+=(one_pixel_ticker)
for program in screen_recorder "${programs[@]}"; do
  [ -x "$build/$program" ] || { echo "compositor_cost: no $build/$program" >&2; exit 1; }
done

work=$(mktemp -d /tmp/hoverpulse-cost-XXXXXX)
started=()
stop_started() {
  local pid
  for pid in "${started[@]+"${started[@]}"}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${started[@]+"${started[@]}"}"; do
    wait "$pid" 2>/dev/null || true
  done
  started=()
}
trap 'stop_started; rm -rf "$work"' EXIT

# Nanoseconds on a CPU of every thread of the process: far finer than the
# clock ticks of /proc/PID/stat, which would round the plain server's figure
# to nothing over a short run.
cpu_ns() {
  local total=0 ns _
  for stat in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$stat" 2>/dev/null || continue
    total=$((total + ns))
  done
  echo "$total"
}

now_ns() { date +%s%N; }

# Polls `check` every 50 ms for up to 20 s.
wait_until() {
  local tries=400
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

window_manager_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
# picom names the window it registers as the compositing manager with.
compositor_ready() { xwininfo -root -children | grep -q '"picom"'; }
window_shown() { xprop -name Form1 _HOVERPULSE_PAINTED | grep -q '= 1'; }
ticker_shown() { xwininfo -name Form1 | grep -q 'IsViewable'; }

# Starts Xvfb on a display it picks as free; prints the display number.
start_server() {
  local size="$1" fifo="$work/displayfd"
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  started+=($!)
  server=$!
  read -r display_number <"$fifo"
}

# The program, with the pointer resting on the label, or the ticker.
start_program() {
  "$build/$1" >/dev/null 2>&1 &
  started+=($!)
  if [ "$1" = one_pixel_ticker ]; then
    wait_until ticker_shown || { echo "compositor_cost: the ticker did not show" >&2; return 1; }
    sleep 1
    return
  fi
  wait_until window_shown || { echo "compositor_cost: the window did not show" >&2; return 1; }
  "$build/screen_recorder" --window Form1 --hover "$hover" --frames 1 \
    --every $((seconds * 1000 + 3000)) --out "$work/frames" >/dev/null 2>&1 &
  started+=($!)
  # Past the recorder's settling pause and the first cycles.
  sleep 2
}

# One run: prints "SIZE MANAGER PROGRAM SERVER_PERCENT MANAGER_PERCENT".
measure() {
  local size="$1" manager_name="$2" program="$3"
  local server display_number
  start_server "$size"
  export DISPLAY=":$display_number"
  HOME="$work" XDG_CONFIG_HOME="$work" openbox --sm-disable >/dev/null 2>&1 &
  started+=($!)
  wait_until window_manager_ready || { echo "compositor_cost: openbox did not start" >&2; return 1; }
  local manager=""
  if [ "$manager_name" != none ]; then
    picom --config /dev/null --backend "$manager_name" >/dev/null 2>&1 &
    manager=$!
    started+=("$manager")
    wait_until compositor_ready || { echo "compositor_cost: picom did not start" >&2; return 1; }
    # From its registration to redirecting the windows.
    sleep 0.5
  fi
  start_program "$program"
  local server_before manager_before=0 clock_before server_after manager_after=0 clock_after
  clock_before=$(now_ns)
  server_before=$(cpu_ns "$server")
  [ -n "$manager" ] && manager_before=$(cpu_ns "$manager")
  sleep "$seconds"
  clock_after=$(now_ns)
  server_after=$(cpu_ns "$server")
  [ -n "$manager" ] && manager_after=$(cpu_ns "$manager")
  stop_started
  awk -v s=$((server_after - server_before)) -v m=$((manager_after - manager_before)) \
    -v d=$((clock_after - clock_before)) -v size="$size" -v c="$manager_name" -v p="$program" \
    'BEGIN { printf "%s %s %s %.4f %.4f\n", size, c, p, 100 * s / d, 100 * m / d }'
}

results="$work/results"
: >"$results"
for round in $(seq 1 "$rounds"); do
  # Each round starts the desktops in another order, so none always runs
  # first or last on a machine whose load drifts.
  order=("${managers[@]}")
  shift_by=$(((round - 1) % ${#order[@]}))
  order=("${order[@]:shift_by}" "${order[@]:0:shift_by}")
  for size in "${sizes[@]}"; do
    for manager_name in "${order[@]}"; do
      for program in "${programs[@]}"; do
        # A desktop that fails to come up on a loaded machine gets one more go.
        if ! measure "$size" "$manager_name" "$program" >>"$results"; then
          stop_started
          echo "compositor_cost: once more: $size $manager_name $program" >&2
          measure "$size" "$manager_name" "$program" >>"$results"
        fi
        tail -n 1 "$results" >&2
      done
    done
  done
done

awk -v rounds="$rounds" -v seconds="$seconds" '
  function median(key,   n, i, j, t, v) {
    n = count[key]
    for (i = 1; i <= n; ++i) v[i] = values[key, i]
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function add(key, value) { values[key, ++count[key]] = value }
  function table(program, title,   i, j, size, key, plain, sum, ratio) {
    if (!(program in seen_program)) return
    printf "%s; CPU %% of one core, medians of %d runs of %d s\n", title, rounds, seconds
    printf "%-10s %-8s %10s %10s %10s %14s\n", "screen", "manager", "X server", "manager", "sum",
           "sum/plain X"
    for (i = 1; i <= sizes; ++i) {
      size = size_order[i]
      # Against the X server with the program on plain openbox, as the goal is put.
      key = size SUBSEP "none" SUBSEP "hoverpulse" SUBSEP "server"
      plain = key in count ? median(key) : 0
      for (j = 1; j <= managers; ++j) {
        key = size SUBSEP manager_order[j] SUBSEP program
        if (!((key SUBSEP "sum") in count)) continue
        sum = median(key SUBSEP "sum")
        ratio = plain > 0 ? sprintf("%13.1fx", sum / plain) : sprintf("%14s", "-")
        printf "%-10s %-8s %8.3f %% %8.3f %% %8.3f %% %s\n", size, manager_order[j],
               median(key SUBSEP "server"), median(key SUBSEP "manager"), sum, ratio
      }
    }
  }
  {
    key = $1 SUBSEP $2 SUBSEP $3
    add(key SUBSEP "server", $4)
    add(key SUBSEP "manager", $5)
    add(key SUBSEP "sum", $4 + $5)
    seen_program[$3] = 1
    if (!($1 in seen_size)) { seen_size[$1] = 1; size_order[++sizes] = $1 }
    if (!($2 in seen_manager)) { seen_manager[$2] = 1; manager_order[++managers] = $2 }
  }
  END {
    table("hoverpulse", "one label pulsing")
    if ("one_pixel_ticker" in seen_program) print ""
    table("one_pixel_ticker", "the floor: one pixel flipped every 128 ms")
    if ("glx" in seen_manager)
      print "glx on software GL without buffer age repaints the whole screen for any damage:\n" \
            "its figure counts the frames, not their size"
  }' "$results"
