# End-to-end driver: the real client and the local test server as processes, under an
# X server (tests/common/with-xvfb.sh), driven by pointer and keys through xdotool. Source
# it from a test script, then call the steps:
#
#   e2e_init BIN_DIR            temporary client folder, clean-up on exit
#   e2e_start_server [ARGS]     zelka_test_server on a free port ($E2E_PORT); its load
#                               charts' samples still unless E2E_LOAD=moving
#   e2e_write_config [LINES]    config/config.ini: [Global] Host=127.0.0.1:$E2E_PORT, then LINES
#   e2e_start_client            the client in the folder; waits for its first window
#   e2e_wait_window [--new] TITLE_RE
#                               waits for a visible client window whose title matches
#                               (with --new: another than the current one); it becomes
#                               the current window ($E2E_WINDOW, geometry $E2E_X $E2E_Y $E2E_W $E2E_H)
#   e2e_click X Y               left click at a point of the current window, in the
#                               window's logical pixels (times $E2E_SCALE on screen)
#   e2e_click_held X Y SECONDS  the same, the button held SECONDS
#   e2e_type TEXT | e2e_key KEY keyboard input to the window under the pointer
#   e2e_screenshot NAME         NAME.png of the whole screen in $E2E_OUTPUT
#   e2e_screenshot_drawn NAME [X Y W H]
#                               the same, once the current window (or that part of it)
#                               shows a drawn picture
#   e2e_wait_only_window        waits until the current window is the only one shown
#   e2e_wait_log PATTERN [N]    waits for N (1) lines of the server's request log that
#                               match PATTERN (grep -E over "METHOD PATH?QUERY")
#   e2e_log_count PATTERN [EXCEPT]
#                               how many lines match PATTERN and not EXCEPT; a log that
#                               cannot be read fails the run
#   e2e_wait_exit               waits for the client to end ($E2E_EXIT_CODE)
#   e2e_expect_clean_log        no QML errors in the client's output
#   e2e_own_mounts "$@"; e2e_user_install
#                               the client as root installed it for an ordinary user ($E2E_FILES)
#
# Scenarios run one after another on one desk (e2e-share.sh) share what they start the
# same way: the first one's test server and window manager stay up for the next ones
# (e2e_shared, e2e_share); each scenario starts its own client.
#
# Every wait gives up after $E2E_PATIENCE seconds (30) with a message naming the step.
set -euo pipefail

E2E_PATIENCE=${E2E_PATIENCE:-30}
# Screen pixels to a logical pixel of the client: QT_SCALE_FACTOR's, or what a desk scaled
# otherwise (Xft.dpi) sets.
E2E_SCALE=${E2E_SCALE:-${QT_SCALE_FACTOR:-1}}
E2E_OUTPUT=${E2E_OUTPUT:-$PWD}
# Pictures a second of the test server's cameras (25 unless told): under Mesa's software
# renderer each one draws the whole window again, and the server encodes each. The player's
# own tests play the real rates.
E2E_LIVE_RATE=${E2E_LIVE_RATE:-10}
# The home page's load charts move with every 2 s sample the server sends, and each move
# redraws the whole window for most of a second: about 60 % of a core while the page shows.
# Scenarios that look at the charts set E2E_LOAD=moving; for the others the server sends
# none (--still-load).
E2E_LOAD=${E2E_LOAD:-still}
E2E_SERVER_PID=""
E2E_CLIENT_PID=""
E2E_HOVER_PID=""
E2E_RECORD_PID=""
E2E_WM_PID=""
E2E_ASK_PID=""
E2E_SERVER_SHARED=""
E2E_EXIT_CODE=""

# A process costs about 10 ms of CPU on CI's virtual machines (a fork copies the page
# tables and flushes them on every core), and the waits rest hundreds of times a run: a
# rest here is a read that times out on a pipe nobody writes to, with no process of its own.
exec {E2E_REST_FD}<> <(:)
sleep() {
  read -rt "$1" -u "$E2E_REST_FD" || true
}

e2e_fail() {
  echo "e2e: FAIL: $*" >&2
  # What the screen and the server saw at the failure: a missing request is often a click
  # that went elsewhere.
  if [ -n "${E2E_OUTPUT:-}" ] && [ -n "${DISPLAY:-}" ]; then
    e2e_grab "$E2E_OUTPUT/failure.png" 2>/dev/null && echo "e2e: screenshot $E2E_OUTPUT/failure.png" >&2
  fi
  if [ -n "${E2E_PORT:-}" ]; then
    echo "--- the test server's last requests" >&2
    e2e_server_log 2>/dev/null | tail -n 15 >&2 || true
  fi
  if [ -n "${E2E_DIR:-}" ] && [ -f "$E2E_DIR/client.log" ]; then
    echo "--- client output (last 40 lines)" >&2
    tail -n 40 "$E2E_DIR/client.log" >&2
  fi
  # A server that died under the run explains a missing request better than the client does.
  if [ -n "$E2E_SERVER_PID" ] && ! kill -0 "$E2E_SERVER_PID" 2>/dev/null; then
    echo "--- the test server has ended; its output (last 40 lines)" >&2
    tail -n 40 "$E2E_DIR/server.out" >&2 || true
  elif [ -n "$E2E_SERVER_PID" ] && grep -q "^rtsp server: the RTSP test server ended" "$E2E_DIR/server.out" 2>/dev/null; then
    # Its RTSP server (a program of its own) ended: streams stopped for that reason.
    echo "--- the test server's RTSP server has ended; the test server's output (last 40 lines)" >&2
    tail -n 40 "$E2E_DIR/server.out" >&2 || true
  fi
  exit 1
}

e2e_note() {
  echo "e2e: $*"
}

e2e_cleanup() {
  if [ -n "$E2E_RECORD_PID" ]; then
    kill "$E2E_RECORD_PID" 2>/dev/null || true
    wait "$E2E_RECORD_PID" 2>/dev/null || true
  fi
  if [ -n "$E2E_HOVER_PID" ]; then
    touch "$E2E_DIR/hover-stop"
    wait "$E2E_HOVER_PID" 2>/dev/null || true
  fi
  e2e_end_process "$E2E_CLIENT_PID" "the client"
  [ -n "$E2E_SERVER_SHARED" ] || e2e_end_process "$E2E_SERVER_PID" "the test server"
  e2e_end_process "$E2E_WM_PID" "the window manager"
  # Ended, not left to the pipe's end: the processes started since hold that open too.
  e2e_end_process "$E2E_ASK_PID" "zelka_x_ask"
}

# Ends a process of the run's (PID, empty for none) with SIGTERM and reaps it. One that is
# still there 15 s later has its threads' stacks printed (evidence of where it hung) and is
# killed: a run that passed once waited here until CTest's time-out, with no word of which.
e2e_end_process() {
  local pid=$1 what=$2 waited
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill "$pid" 2>/dev/null || true
  for ((waited = 0; waited < 150; waited++)); do
    kill -0 "$pid" 2>/dev/null || break
    [ -z "$(ps -o stat= -p "$pid" 2>/dev/null | grep Z)" ] || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null && [ -z "$(ps -o stat= -p "$pid" 2>/dev/null | grep Z)" ]; then
    echo "e2e: $what (pid $pid) did not end within 15 s of SIGTERM; its threads:" >&2
    timeout 60 gdb -p "$pid" -batch -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)' >&2 || true
    kill -9 "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}

# The rest before check N + 1 of a wait: most waits end within a frame or two, so the
# first checks come quickly; later ones 0.2 s apart, not to busy a loaded machine, and after
# 5 s half a second apart: such a wait is mostly for a time-out of the client's own (a
# stalled download's minute), and a check can cost tens of milliseconds of CPU.
e2e_poll_rest() {
  if [ "$1" -le 4 ]; then sleep 0.05; elif [ "$1" -le 28 ]; then sleep 0.2; else sleep 0.5; fi
}

# Retries COMMAND (a shell function or command line) until it succeeds or the patience
# runs out (e2e_poll_rest between checks); WHAT names the wait in the failure.
e2e_until() {
  local what=$1; shift
  local deadline=$((SECONDS + E2E_PATIENCE)) checks=0
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "waited ${E2E_PATIENCE} s for $what"
    e2e_poll_rest $((checks += 1))
  done
}

e2e_own_mounts() {
  if [ -z "${E2E_OWN_MOUNTS:-}" ] && [ "$(id -u)" = 0 ] && unshare --mount --propagation private true 2>/dev/null; then
    E2E_OWN_MOUNTS=1 exec unshare --mount --propagation private bash "$0" "$@"
  fi
}

# After the server started, before the client: a read-only bind mount over the program
# folder, in the run's own mount namespace (e2e_own_mounts, first in the script, as root),
# stands for a root-owned installation. The client's own files ($E2E_FILES) then land in the
# user's data folder (under XDG_DATA_HOME, the run's own); so do they where the run's user
# cannot write the program folder; elsewhere, beside the executable.
e2e_user_install() {
  export XDG_DATA_HOME="$E2E_DIR/userdata"
  E2E_FILES="$XDG_DATA_HOME/ZelkaVSS_Client"
  if [ -n "${E2E_OWN_MOUNTS:-}" ]; then
    { mount --bind "$E2E_BIN" "$E2E_BIN" && mount -o remount,bind,ro "$E2E_BIN"; } ||
      e2e_fail "the program folder $E2E_BIN could not be made read-only"
    ! touch "$E2E_BIN/.writable" 2>/dev/null || e2e_fail "the program folder $E2E_BIN is still writable"
    e2e_note "the program folder is read-only: the files go to $E2E_FILES"
  elif [ ! -w "$E2E_BIN" ]; then
    e2e_note "the program folder is not the user's to write: the files go to $E2E_FILES"
  else
    E2E_FILES=$E2E_BIN
    e2e_note "no mount namespace of the run's own: the files go beside the executable"
  fi
}

e2e_init() {
  E2E_BIN=$(cd "$1" && pwd)
  [ -x "$E2E_BIN/ZelkaVSS_Client" ] || e2e_fail "no client in $E2E_BIN"
  [ -n "${DISPLAY:-}" ] || e2e_fail "no X display: run under tests/common/with-xvfb.sh"
  for tool in xdotool xset convert curl ffmpeg; do
    command -v "$tool" >/dev/null || e2e_fail "$tool is missing (scripts/install-deps.sh installs it)"
  done
  [ -x "$E2E_BIN/zelka_screen_grab" ] || e2e_fail "no screen grabber beside the client (it is built with it)"
  [ -x "$E2E_BIN/zelka_png_probe" ] || e2e_fail "no screenshot reader beside the client (it is built with it)"
  [ -x "$E2E_BIN/zelka_x_ask" ] || e2e_fail "no display prober beside the client (it is built with it)"
  e2e_expect_no_key_repeat
  mkdir -p "$E2E_OUTPUT"
  E2E_DIR=$(mktemp -d "$E2E_OUTPUT/client.XXXXXX")
  mkdir -p "$E2E_DIR/config"
  export QT_QPA_PLATFORM=xcb
  # Mesa's driver and the desktop bus keep allocations without symbols for the process's
  # life, which leak suppressions cannot name; leaks of our code are checked offscreen.
  # Without leak checks the slow unwinding on each allocation is not needed, and with
  # llvmpipe it deadlocks: LLVM allocates while holding the unwinder's lock.
  if [ -n "${LSAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:fast_unwind_on_malloc=1"
  fi
  trap e2e_cleanup EXIT
  e2e_note "client folder $E2E_DIR"
  e2e_start_asking
}

# The display's answers (zelka_x_ask) over two pipes of bash's own, open in every subshell
# of the script: a question starts no process. Background jobs ask no question (their
# answers would cross the script's); they use xdotool.
e2e_start_asking() {
  mkfifo "$E2E_DIR/ask.in" "$E2E_DIR/ask.out"
  "$E2E_BIN/zelka_x_ask" <"$E2E_DIR/ask.in" >"$E2E_DIR/ask.out" 2>"$E2E_DIR/ask.log" &
  E2E_ASK_PID=$!
  exec {E2E_ASK_IN}>"$E2E_DIR/ask.in" {E2E_ASK_OUT}<"$E2E_DIR/ask.out"
}

# One question to the display (see tests/e2e/xask.cpp), its answer in E2E_ANSWER.
e2e_ask() {
  # A write to the pipe of an ended prober would end the script silently (SIGPIPE).
  kill -0 "$E2E_ASK_PID" 2>/dev/null && printf '%s\n' "$*" >&"$E2E_ASK_IN" &&
    read -r -t "$E2E_PATIENCE" -u "$E2E_ASK_OUT" E2E_ANSWER ||
    e2e_fail "the display prober did not answer \"$*\": $(cat "$E2E_DIR/ask.log" 2>/dev/null)"
  [[ $E2E_ANSWER != error:* ]] || e2e_fail "the display prober: $E2E_ANSWER"
}

# xdotool holds each key it types for half its delay; on a loaded machine it can be held up
# past the X server's repeat delay (660 ms), and the key is typed again ("addmin").
# Xvfb keeps repeating after `xset r off`; with-xvfb.sh starts it with a repeat delay of a
# minute instead. A desk of one's own takes `xset r off`.
e2e_expect_no_key_repeat() {
  xset r off 2>/dev/null || true
  local state
  state=$(xset q | awk '/auto repeat:/ { print $3 } /auto repeat delay:/ { print $4 }' | paste -sd' ')
  case $state in
    off*) ;;
    *) [ "${state#* }" -ge 10000 ] 2>/dev/null ||
         e2e_fail "the X server repeats held keys (auto repeat ${state% *}, delay ${state#* } ms): start it with tests/common/with-xvfb.sh" ;;
  esac
}

# Under e2e-share.sh ($E2E_SHARED, a folder of the run): whether a scenario before this one
# left a running process of KIND (server, wm) started with the same KEY; it is then
# $E2E_SHARED_PID, with the port or log the starter noted as $E2E_SHARED_NOTE. One started
# otherwise is ended: a desk has one window manager.
e2e_shared() {
  local kind=$1 key=$2 pid shared_key
  [ -n "${E2E_SHARED:-}" ] && [ -f "$E2E_SHARED/$kind" ] || return 1
  { read -r pid; IFS= read -r shared_key; IFS= read -r E2E_SHARED_NOTE; } <"$E2E_SHARED/$kind"
  if [ "$shared_key" = "$key" ] && kill -0 "$pid" 2>/dev/null; then
    E2E_SHARED_PID=$pid
    return 0
  fi
  rm -f "$E2E_SHARED/$kind"
  kill "$pid" 2>/dev/null || return 1
  shared_ended() { ! kill -0 "$pid" 2>/dev/null; }
  e2e_until "the shared $kind of another start to end" shared_ended
  return 1
}

# Leaves the process PID of KIND, started with KEY, to the scenarios after this one (under
# e2e-share.sh, which ends it after the last); true when it is left, and then this
# scenario's clean-up must not end it.
e2e_share() {
  [ -n "${E2E_SHARED:-}" ] || return 1
  printf '%s\n%s\n%s\n' "$2" "$3" "$4" >"$E2E_SHARED/$1"
}

e2e_start_server() {
  local out="$E2E_DIR/server.out" args=("$@")
  [ "$E2E_LOAD" = moving ] || args=(--still-load "${args[@]}")
  # The same arguments mean the same data: the last scenario's server, reset (its request
  # log, faults and data as at its start), serves as a new one.
  if e2e_shared server "${args[*]}"; then
    E2E_SERVER_PID=$E2E_SHARED_PID E2E_SERVER_SHARED=1
    ln -sf "${E2E_SHARED_NOTE#* }" "$out"
    E2E_PORT=${E2E_SHARED_NOTE%% *}
    curl -sf -X POST "http://127.0.0.1:$E2E_PORT/__control/reset" >/dev/null ||
      e2e_fail "the shared test server on 127.0.0.1:$E2E_PORT cannot be reset"
    e2e_note "the test server on 127.0.0.1:$E2E_PORT, shared, reset"
    return 0
  fi
  "$E2E_BIN/zelka_test_server" --live-rate "$E2E_LIVE_RATE" "${args[@]}" >"$out" 2>&1 &
  E2E_SERVER_PID=$!
  server_ready() {
    kill -0 "$E2E_SERVER_PID" 2>/dev/null || e2e_fail "test server ended: $(cat "$out")"
    grep -qs '^http ' "$out"
  }
  # The first start on a machine makes the media fixtures.
  E2E_PATIENCE=$((E2E_PATIENCE * 4)) e2e_until "the test server to start" server_ready
  E2E_PORT=$(sed -n 's/^http .*:\([0-9]*\)$/\1/p' "$out")
  e2e_note "test server on 127.0.0.1:$E2E_PORT"
  ! e2e_share server "$E2E_SERVER_PID" "${args[*]}" "$E2E_PORT $out" || E2E_SERVER_SHARED=1
}

# LINES' "\n" end lines, as written in a script or as $'...' makes them: a user name of
# "admin" and a backslash-n would be typed over, and sent as it stands when a loaded desk
# loses those keys.
e2e_write_config() {
  (umask 077 && printf '[Global]\nHost=127.0.0.1:%s\n%b' "$E2E_PORT" "${1:-}" >"$E2E_DIR/config/config.ini")
}

e2e_start_client() {
  (cd "$E2E_DIR" && exec "$E2E_BIN/ZelkaVSS_Client" >"$E2E_DIR/client.log" 2>&1) &
  E2E_CLIENT_PID=$!
  E2E_PATIENCE=$((E2E_PATIENCE * 2)) e2e_wait_window '.'
}

# Visible windows of the client whose title matches (bash's extended expression), newest
# last, into E2E_FOUND; those of EXCEPT (window ids) left out.
e2e_find_windows() {
  local title_re=$1 except=" ${2:-} " window windows
  E2E_FOUND=()
  e2e_ask windows "$E2E_CLIENT_PID"
  windows=$E2E_ANSWER
  for window in $windows; do
    [[ $except != *" $window "* ]] || continue
    e2e_ask name "$window"
    [[ $E2E_ANSWER =~ $title_re ]] && E2E_FOUND+=("$window")
  done
  return 0
}

# The same, printed one a line.
e2e_client_windows() {
  e2e_find_windows "$@"
  [ ${#E2E_FOUND[@]} = 0 ] || printf '%s\n' "${E2E_FOUND[@]}"
}

e2e_wait_window() {
  local other=""
  if [ "$1" = --new ]; then
    other=${E2E_WINDOW:-}
    shift
  fi
  local title_re=$1
  found_window() {
    kill -0 "$E2E_CLIENT_PID" 2>/dev/null || e2e_fail "the client ended while a window was awaited"
    e2e_find_windows "$title_re" "$other"
    [ ${#E2E_FOUND[@]} -gt 0 ] && E2E_WINDOW=${E2E_FOUND[-1]}
  }
  e2e_until "a client window titled /$title_re/" found_window
  e2e_refresh_geometry
  e2e_ask name "$E2E_WINDOW"
  e2e_note "window $E2E_WINDOW \"$E2E_ANSWER\" at ${E2E_X},${E2E_Y} ${E2E_W}x${E2E_H}"
}

# The screen point of a point of the current window given in its logical pixels: a
# client run at a scale of E2E_SCALE draws each of them that many screen pixels large.
e2e_point() {
  if [ "$E2E_SCALE" = 1 ]; then
    echo "$((E2E_X + ${1%.*})) $((E2E_Y + ${2%.*}))"
  else
    awk -v x="$1" -v y="$2" -v s="$E2E_SCALE" -v left="$E2E_X" -v top="$E2E_Y" \
      'BEGIN { printf "%d %d\n", left + x * s + 0.5, top + y * s + 0.5 }'
  fi
}

# The pointer onto the screen point SX SY, waiting until the X server has it there. One
# already there is left alone: xdotool's synchronous move waits for a motion that never
# comes, about 16 s.
e2e_pointer_to() {
  e2e_ask pointer
  [ "$E2E_ANSWER" = "$1 $2" ] || xdotool mousemove --sync "$1" "$2"
}

e2e_click() {
  # shellcheck disable=SC2046
  e2e_pointer_to $(e2e_point "$1" "$2")
  xdotool click 1
}

# A press held SECONDS before its release, both sent by one xdotool call so that the hold is
# exact: a slow click, or an ordinary one stretched by a busy machine.
e2e_click_held() {
  # shellcheck disable=SC2046
  e2e_pointer_to $(e2e_point "$1" "$2")
  xdotool mousedown 1 sleep "$3" mouseup 1
}

e2e_type() {
  xdotool type --delay 30 -- "$1"
}

e2e_key() {
  xdotool key -- "$1"
}

# The whole screen as FILE.png: the grabber built beside the client, or ImageMagick's before
# e2e_init has found it.
e2e_grab() {
  if [ -x "${E2E_BIN:-}/zelka_screen_grab" ]; then
    "$E2E_BIN/zelka_screen_grab" "$1"
  else
    import -window root "$1"
  fi
}

e2e_screenshot() {
  e2e_grab "$E2E_OUTPUT/$1.png" || e2e_fail "cannot take a screenshot"
  e2e_note "screenshot $E2E_OUTPUT/$1.png"
}

# Waits until the current window (or the part X Y W H of it) shows a drawn picture,
# then keeps that screen as NAME.png. A window that is mapped but not yet drawn, or a
# transparent one that lost its alpha channel, shows as one flat colour.
e2e_screenshot_drawn() {
  local name=$1 x=${2:-0} y=${3:-0} w=${4:-$E2E_W} h=${5:-$E2E_H}
  drawn() {
    e2e_screenshot "$name" >/dev/null
    local colours
    colours=$(e2e_part_colours "$E2E_OUTPUT/$name.png" "${w}x${h}+$((E2E_X + x))+$((E2E_Y + y))")
    [ "$colours" -ge 64 ]
  }
  e2e_until "the window to be drawn in $name.png" drawn
  e2e_note "screenshot $E2E_OUTPUT/$name.png"
}

# How many lines of FILE match PATTERN (bash's extended expression; every line when none is
# given), in E2E_COUNT; a missing file has none. Read by bash: the waits poll such counts,
# and a grep costs a process.
e2e_count_lines() {
  local file_lines=()
  # shellcheck disable=SC2034 # read by e2e_count_matching through its name
  [ ! -e "$1" ] || mapfile -t file_lines <"$1"
  e2e_count_matching file_lines "${2:-}"
}

# Waits until the current window is the client's only visible one.
e2e_wait_only_window() {
  alone() {
    e2e_find_windows . "$E2E_WINDOW"
    [ ${#E2E_FOUND[@]} = 0 ]
  }
  e2e_until "the other client windows to close" alone
}

# The server's request log as lines "METHOD PATH?QUERY" into E2E_LOG_LINES, read over a
# connection of bash's own: the waits poll the log hundreds of times a run, and a poll
# then starts no process (curl, grep and sed cost tens of milliseconds of CPU each).
e2e_read_log() {
  local LC_ALL=C fd line length="" body=""
  E2E_LOG_LINES=()
  exec {fd}<>"/dev/tcp/127.0.0.1/$E2E_PORT" || return 1
  printf 'GET /__control/log/lines HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&"$fd"
  if IFS= read -r -t "$E2E_PATIENCE" -u "$fd" line && [[ $line == "HTTP/1.1 200 "* ]]; then
    while IFS= read -r -t "$E2E_PATIENCE" -u "$fd" line && [ -n "${line%$'\r'}" ]; do
      [[ ${line,,} =~ ^content-length:\ *([0-9]+) ]] && length=${BASH_REMATCH[1]}
    done
    [ -n "$length" ] && { [ "$length" = 0 ] || IFS= read -r -d '' -N "$length" -t "$E2E_PATIENCE" -u "$fd" body; }
  fi
  exec {fd}>&-
  [ -n "$length" ] && [ "${#body}" = "$length" ] || return 1
  [ -z "$body" ] || mapfile -t E2E_LOG_LINES <<<"${body%$'\n'}"
}

e2e_server_log() {
  e2e_read_log || { echo "e2e: the test server's log could not be read" >&2; return 1; }
  [ ${#E2E_LOG_LINES[@]} = 0 ] || printf '%s\n' "${E2E_LOG_LINES[@]}"
}

# How many lines of the array named LINES match the ERE PATTERN and not EXCEPT (when given),
# in E2E_COUNT: the one count of the server's log, the client's and the scripts' own files.
e2e_count_matching() {
  local -n e2e_lines_=$1
  local pattern=$2 except=${3:-} line
  E2E_COUNT=0
  for line in "${e2e_lines_[@]}"; do
    [[ $line =~ $pattern ]] || continue
    [ -n "$except" ] && [[ $line =~ $except ]] && continue
    E2E_COUNT=$((E2E_COUNT + 1))
  done
  return 0
}

# Prints how many lines of the server's log match the ERE PATTERN and not EXCEPT (when
# given). A log that cannot be read fails the run and prints nothing, never a count of 0: a
# check that nothing was asked would pass with the server gone.
e2e_log_count() {
  e2e_read_log || e2e_fail "the test server's log could not be read"
  e2e_count_matching E2E_LOG_LINES "$1" "${2:-}"
  echo "$E2E_COUNT"
}

e2e_wait_log() {
  local pattern=$1 count=${2:-1}
  log_has() {
    e2e_read_log || return 1
    e2e_count_matching E2E_LOG_LINES "$pattern"
    [ "$E2E_COUNT" -ge "$count" ]
  }
  e2e_until "$count server log line(s) matching /$pattern/" log_has
}

e2e_wait_exit() {
  client_ended() {
    ! kill -0 "$E2E_CLIENT_PID" 2>/dev/null
  }
  e2e_until "the client to end" client_ended
  E2E_EXIT_CODE=0
  wait "$E2E_CLIENT_PID" || E2E_EXIT_CODE=$?
  E2E_CLIENT_PID=""
}

e2e_expect_clean_log() {
  if grep -E 'TypeError|ReferenceError|Unable to assign|Binding loop' "$E2E_DIR/client.log"; then
    e2e_fail "QML errors in the client's output"
  fi
}

# More steps:
#   e2e_pointer_to SX SY        moves the pointer to that screen point and waits until it is there
#   e2e_hover X Y               moves the pointer to a point of the current window
#   e2e_keep_hovering X Y       moves the pointer to a point of the current window and keeps
#                               it about there, a pixel to the right and back every half
#                               second as a resting hand moves, until e2e_stop_hovering puts
#                               it back on the point: what hides a while after the pointer's
#                               last move (the camera tile's bars) stays up while a wait
#                               takes its screenshots, however slowly
#   e2e_double_click X Y        left double click at a point of the current window
#   e2e_refresh_geometry        reads the current window's place and size again
#   e2e_wait_geometry X Y W H   waits until the current window has that place and size
#   e2e_other_window            the newest visible client window other than the current
#                               one ($E2E_OTHER, geometry $E2E_OTHER_X $E2E_OTHER_Y
#                               $E2E_OTHER_W $E2E_OTHER_H), waited for
#   e2e_changed A B [X Y W H]   true when screenshots A and B differ in that part of the
#                               current window (all of it by default); a screenshot that
#                               cannot be read fails the run
#   e2e_screenshot_changed A B WHAT [X Y W H]
#                               takes screenshot B until it differs from A in that part
#                               of the current window; WHAT names the change awaited
#   e2e_expect_stays_shown A B WHAT X Y W H
#                               what WHAT names shows in that part (screenshot B differs
#                               from A there, awaited: a window may be mapped late), and
#                               still does a second later (a window closed meanwhile has
#                               gone by then)
#   e2e_expect_changed A B WHAT [X Y W H]
#                               as e2e_screenshot_changed, but keeps B when it already
#                               differs: a change still on its way is awaited, not failed
#                               (only for a part that nothing else changes: no video, no
#                               moving cursor, no page still loading)
#   e2e_screenshot_same A B WHAT [X Y W H]
#                               takes screenshot B until it shows that part of the
#                               current window as A does
#   e2e_screenshot_colour NAME WHAT X Y R G B
#                               takes screenshot NAME until the pixel X Y of the current
#                               window has about that colour (each channel within 24)
#   e2e_screenshot_colours NAME WHAT "R G B" X Y [X Y ...]
#                               the same for every point X Y, all in one screenshot
#   e2e_seed_data FILE EDIT     the seeded data in FILE, changed by the Python statements
#                               EDIT on `data` (channel(ID) gives a channel's record); the
#                               RTSP mounts h264-still and h265-still show one colour each,
#                               drawn as $E2E_STILL_H264 and $E2E_STILL_H265 (R G B)
#   e2e_wait_still NAME WHAT X Y W H
#                               takes screenshots until that part of the current window
#                               shows a drawn picture that stays the same from one
#                               screenshot to the next, a second or more later (a
#                               page done sliding in, a map done loading), and keeps the
#                               last as NAME.png
#   e2e_record NAME SECONDS X Y W H
#                               records that part of the current window for SECONDS, 25
#                               frames a second, in the background (ffmpeg's x11grab):
#                               $E2E_OUTPUT/NAME/N.png for N from 1, and NAME/times with a
#                               line "N MICROSECONDS" for each, the frame's capture time on
#                               the clock of e2e_now_us; returns once the first frame is
#                               kept. A screenshot shows a change seconds late on a loaded
#                               machine; a frame is stamped when it was on screen.
#   e2e_record_wait             waits for the recording to end
#   e2e_now_us                  the time in microseconds (the recording's clock)
#   e2e_frame_changed NAME A B X Y W H
#                               true when frames A and B of recording NAME differ in that
#                               part of it (as e2e_changed does; points of the recorded part)
#
# The client windows' points and the steps built on them (the login among them) are in
# e2e-layout.sh; the steps of downloads, in e2e-downloads.sh.

e2e_hover() {
  # shellcheck disable=SC2046
  e2e_pointer_to $(e2e_point "$1" "$2")
}

e2e_keep_hovering() {
  e2e_stop_hovering
  E2E_HOVER_POINT=$(e2e_point "$1" "$2")
  local aside
  aside=$(e2e_point "$((${1%.*} + 1))" "$2")
  # shellcheck disable=SC2086
  e2e_pointer_to $E2E_HOVER_POINT
  rm -f "$E2E_DIR/hover-stop"
  # It stops itself at the stop file rather than being killed, so that no move of its
  # comes after the one that puts the pointer back.
  (
    point=$aside
    until [ -e "$E2E_DIR/hover-stop" ]; do
      sleep 0.5
      # shellcheck disable=SC2086
      xdotool mousemove $point || exit 0
      [ "$point" = "$aside" ] && point=$E2E_HOVER_POINT || point=$aside
    done
  ) &
  E2E_HOVER_PID=$!
}

e2e_stop_hovering() {
  [ -n "$E2E_HOVER_PID" ] || return 0
  touch "$E2E_DIR/hover-stop"
  wait "$E2E_HOVER_PID" || true
  E2E_HOVER_PID=""
  # shellcheck disable=SC2086
  e2e_pointer_to $E2E_HOVER_POINT
}

e2e_double_click() {
  # shellcheck disable=SC2046
  e2e_pointer_to $(e2e_point "$1" "$2")
  xdotool click --repeat 2 --delay 80 1
}

# The current window's place and size; one that is gone keeps the last ones read.
e2e_refresh_geometry() {
  e2e_ask geometry "$E2E_WINDOW"
  [ "$E2E_ANSWER" = none ] || read -r E2E_X E2E_Y E2E_W E2E_H <<<"$E2E_ANSWER"
}

e2e_wait_geometry() {
  local want="$1 $2 $3 $4"
  has_geometry() {
    e2e_refresh_geometry
    [ "$E2E_X $E2E_Y $E2E_W $E2E_H" = "$want" ]
  }
  e2e_until "the window at $want (now $E2E_X $E2E_Y $E2E_W $E2E_H)" has_geometry
}

e2e_other_window() {
  found_other() {
    e2e_find_windows . "$E2E_WINDOW"
    [ ${#E2E_FOUND[@]} -gt 0 ] && E2E_OTHER=${E2E_FOUND[-1]}
  }
  e2e_until "another client window" found_other
  e2e_ask geometry "$E2E_OTHER"
  [ "$E2E_ANSWER" != none ] || e2e_fail "the other window $E2E_OTHER closed as it was found"
  read -r E2E_OTHER_X E2E_OTHER_Y E2E_OTHER_W E2E_OTHER_H <<<"$E2E_ANSWER"
  e2e_note "other window $E2E_OTHER at ${E2E_OTHER_X},${E2E_OTHER_Y} ${E2E_OTHER_W}x${E2E_OTHER_H}"
}

# Two screenshots of an unchanged screen can differ by a level or two in a few hundred
# pixels: a pixel counts as changed when a channel moves by more than 3 %.
e2e_changed() {
  local a=$1 b=$2 x=${3:-0} y=${4:-0} w=${5:-$E2E_W} h=${6:-$E2E_H}
  e2e_crops_differ "$E2E_OUTPUT/$a.png" "$E2E_OUTPUT/$b.png" "${w}x${h}+$((E2E_X + x))+$((E2E_Y + y))"
}

# The screenshots are read by the reader built beside the client (pngprobe.cpp): ImageMagick
# took a third of a second of a loaded core for each.
# E2E_DIFFERING: the number of pixels of the part CROP (WxH+X+Y) where the pictures A and B
# differ. Set here, not printed: a failure to read them must end the run, not a subshell.
e2e_crops_differing() {
  E2E_DIFFERING=$("$E2E_BIN/zelka_png_probe" differ "$1" "$2" "$3" 2>&1) || true
  [[ "$E2E_DIFFERING" =~ ^[0-9]+$ ]] || e2e_fail "cannot compare $1 with $2: $E2E_DIFFERING"
}

# True when the part CROP (WxH+X+Y) of the pictures A and B differs.
e2e_crops_differ() {
  e2e_crops_differing "$@"
  [ "$E2E_DIFFERING" != 0 ]
}

# The number of distinct colours in the part CROP of the picture FILE.
e2e_part_colours() {
  "$E2E_BIN/zelka_png_probe" colours "$1" "$2"
}

# "R G B" of each point X Y of the picture FILE, a line each.
e2e_pixels() {
  "$E2E_BIN/zelka_png_probe" pixels "$@"
}

e2e_screenshot_changed() {
  local before=$1 after=$2 what=$3
  shift 3
  differs() {
    e2e_screenshot "$after" >/dev/null
    e2e_changed "$before" "$after" "$@"
  }
  e2e_until "$what" differs "$@"
  e2e_note "screenshot $E2E_OUTPUT/$after.png"
}

e2e_expect_stays_shown() {
  local before=$1 after=$2 what=$3
  shift 3
  e2e_screenshot_changed "$before" "$after" "$what" "$@"
  sleep 1
  e2e_screenshot "$after-later" >/dev/null
  e2e_changed "$before" "$after-later" "$@" || e2e_fail "$what: gone a second later ($after-later.png)"
}

e2e_expect_changed() {
  local before=$1 after=$2 what=$3
  shift 3
  e2e_changed "$before" "$after" "$@" || e2e_screenshot_changed "$before" "$after" "$what" "$@"
}

e2e_screenshot_same() {
  local before=$1 after=$2 what=$3
  shift 3
  same() {
    e2e_screenshot "$after" >/dev/null
    ! e2e_changed "$before" "$after" "$@"
  }
  e2e_until "$what" same "$@"
  e2e_note "screenshot $E2E_OUTPUT/$after.png"
}

e2e_screenshot_colour() {
  e2e_screenshot_colours "$1" "$2" "$5 $6 $7" "$3" "$4"
}

# All the pixels are judged in one screenshot, read at once: a screenshot and a read take
# seconds on a loaded machine.
e2e_screenshot_colours() {
  local name=$1 what=$2 want=$3 seen="" screen_points=() i
  shift 3
  local points=("$@")
  for ((i = 0; i < ${#points[@]}; i += 2)); do
    screen_points+=($((E2E_X + points[i])) $((E2E_Y + points[i + 1])))
  done
  near() {
    local wanted
    set -- $1
    for wanted in $want; do
      [ $(($1 > wanted ? $1 - wanted : wanted - $1)) -le 24 ] || return 1
      shift
    done
  }
  has_colours() {
    e2e_screenshot "$name" >/dev/null
    local got off="" line j=0
    got=$(e2e_pixels "$E2E_OUTPUT/$name.png" "${screen_points[@]}") || e2e_fail "cannot read the pixels of $name.png"
    while read -r line; do
      near "$line" || off+=" ${points[j]},${points[j + 1]}: $line;"
      j=$((j + 2))
    done <<<"$got"
    [ "$off" = "$seen" ] || e2e_note "$name.png, pixels off the colour $want:${off:- none}"
    seen=$off
    [ -z "$off" ]
  }
  e2e_until "$what (the colour $want at ${points[*]})" has_colours
}

# Waits until some pixel of the part X Y W H of the window has the colour R G B (within
# 10 %; not black): a text or mark of its own colour drawn there, wherever in the part.
e2e_screenshot_colour_in() {
  local name=$1 what=$2 x=$3 y=$4 w=$5 h=$6 want="rgb($7,$8,$9)"
  shows_colour() {
    e2e_screenshot "$name" >/dev/null
    local share
    share=$(convert "$E2E_OUTPUT/$name.png" -crop "${w}x${h}+$((E2E_X + x))+$((E2E_Y + y))" +repage \
      -fuzz 10% -fill black +opaque "$want" -format '%[fx:mean]' info:) ||
      e2e_fail "cannot read the part $x $y $w $h of $name.png"
    [ "$share" != 0 ]
  }
  e2e_until "$what (the colour $want within $x $y $w $h)" shows_colour
}

E2E_STILL_H264="47 111 192"
E2E_STILL_H265="209 111 34"
e2e_seed_data() {
  mkdir -p "$(dirname "$1")"
  /usr/bin/python3 - "$(dirname "${BASH_SOURCE[0]}")/../server/seed.json" "$1" "$2" <<'PY' || e2e_fail "cannot write $1"
import json, sys
data = json.load(open(sys.argv[1], encoding="utf-8"))
def channel(channel_id):
    return next(c for c in data["Channels"] if c["ChannelID"] == channel_id)
exec(sys.argv[3])
json.dump(data, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
PY
}

# Two screenshots are compared only when taken a second apart or more (E2E_STILL_SPAN_US): a
# screenshot takes a twentieth of that, and a loaded client can take longer to draw its next
# frame (the first at a new window size took 400 ms), or to settle (it reads its window
# picture again once a new size has held 300 ms), so two quick ones would pass for a
# picture at rest.
E2E_STILL_SPAN_US=${E2E_STILL_SPAN_US:-1000000}
e2e_wait_still() {
  local name=$1 what=$2 shots=0 taken=0
  shift 2
  still() {
    local early=$((taken + E2E_STILL_SPAN_US - ${EPOCHREALTIME//[!0-9]/})) rest
    if [ "$shots" != 0 ] && [ "$early" -gt 0 ]; then
      printf -v rest '%d.%06d' $((early / 1000000)) $((early % 1000000))
      sleep "$rest"
    fi
    taken=${EPOCHREALTIME//[!0-9]/}
    shots=$((shots + 1))
    e2e_screenshot "$name-$((shots % 2))" >/dev/null
    [ "$shots" -ge 2 ] || return 1
    local colours
    colours=$(e2e_part_colours "$E2E_OUTPUT/$name-0.png" "${3}x${4}+$((E2E_X + $1))+$((E2E_Y + $2))")
    [ "$colours" -ge 8 ] && ! e2e_changed "$name-0" "$name-1" "$@"
  }
  e2e_until "$what" still "$@"
  cp "$E2E_OUTPUT/$name-$((shots % 2)).png" "$E2E_OUTPUT/$name.png"
}

e2e_record() {
  local name=$1 seconds=$2 origin corner dir="$E2E_OUTPUT/$1"
  # shellcheck disable=SC2046
  set -- $(e2e_point "$3" "$4") $(e2e_point "$(($3 + $5))" "$(($4 + $6))")
  rm -rf "$dir"
  mkdir -p "$dir"
  # x11grab stamps each frame with the wall clock in microseconds; showinfo lists them.
  ffmpeg -nostdin -hide_banner -loglevel info -f x11grab -draw_mouse 0 -framerate 25 \
    -video_size "$(($3 - $1))x$(($4 - $2))" -t "$seconds" -i "$DISPLAY+$1,$2" \
    -copyts -vsync passthrough -vf showinfo "$dir/%d.png" >"$dir/ffmpeg.log" 2>&1 &
  E2E_RECORD_PID=$!
  first_frame() {
    kill -0 "$E2E_RECORD_PID" 2>/dev/null || [ -s "$dir/1.png" ] ||
      e2e_fail "the recording $name ended at once: $(tail -n 5 "$dir/ffmpeg.log")"
    [ -s "$dir/1.png" ]
  }
  e2e_until "the recording $name to start" first_frame
  E2E_RECORD_NAME=$name
}

e2e_record_wait() {
  local dir="$E2E_OUTPUT/$E2E_RECORD_NAME"
  wait "$E2E_RECORD_PID" || e2e_fail "the recording $E2E_RECORD_NAME failed: $(tail -n 5 "$dir/ffmpeg.log")"
  E2E_RECORD_PID=""
  sed -n 's/.*Parsed_showinfo.* n: *\([0-9]*\) pts: *\([0-9]*\) .*/\1 \2/p' "$dir/ffmpeg.log" |
    awk '{ print $1 + 1, $2 }' >"$dir/times"
  [ -s "$dir/times" ] || e2e_fail "no frame times in the recording $E2E_RECORD_NAME"
}

e2e_now_us() {
  echo "${EPOCHREALTIME//[!0-9]/}"
}

e2e_frame_changed() {
  e2e_crops_differ "$E2E_OUTPUT/$1/$2.png" "$E2E_OUTPUT/$1/$3.png" "${6}x${7}+${4}+${5}"
}

. "$(dirname "${BASH_SOURCE[0]}")/e2e-layout.sh"
