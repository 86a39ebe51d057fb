#!/usr/bin/env bash
# The client against a server that wants to harm it: the test server's hostile mode puts an
# <img> of a local canary file and one of another host (127.0.0.2) into every text, makes
# every other path name "@127.0.0.2:PORT", points the keepalive at 127.0.0.2, sends pictures
# that never end, vast snapshots and a talk-back message that never ends. One walk through
# every page (login window, home, video square with 30 snapshots, real-time with a live tile
# and talk-back, map, records, alarms) on the ordinary server, then the same walk on the
# hostile one: a listener on 127.0.0.2 hears nothing, the client never opens the canary
# (strace), its peak memory stays within 300 MB of the ordinary walk's, and it lives to
# close as usual. MODE (rtsp by default, or flv) is the configured stream protocol.
# Usage (under an X server, with PulseAudio): hostilewalk.sh BIN_DIR [rtsp|flv]
. "$(dirname "$0")/e2e-driver.sh"

MODE=${2:-rtsp}
MOST_EXTRA_KB=$((300 * 1024))
LISTENER_PID=""
TRACER_PID=""

e2e_init "$1"
command -v strace >/dev/null || e2e_fail "strace is missing"
trap '[ -z "$LISTENER_PID" ] || kill "$LISTENER_PID" 2>/dev/null; e2e_cleanup' EXIT
CANARY=$E2E_DIR/canary.png
convert -size 8x8 xc:red "$CANARY"

# The seeded data and a device of 30 channels with snapshots: the video square's first page.
DATA=$E2E_DIR/walk.json
/usr/bin/python3 - "$(dirname "$0")/../server/seed.json" "$DATA" <<'PY'
import json, sys
data = json.load(open(sys.argv[1], encoding="utf-8"))
data["Devices"].append(dict(data["Devices"][0], DeviceID=9, DeviceName="三十路NVR", GbDeviceID="34020000001320000009"))
for n in range(30):
    channel_id = 9001 + n
    data["Channels"].append(dict(data["Channels"][0], ChannelID=channel_id, ParentDeviceID=9, Name="走查-%d" % (n + 1),
                                 Online=1, Parental=0, FavoritesChannel=0, GBChannelID="340200000013100%05d" % channel_id,
                                 SnapUrl="/snap/%d.%s" % (channel_id, "h265" if n % 4 >= 2 else "h264"), _Stream="h264"))
json.dump(data, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
PY

# Another host: every connection it takes is written down with the start of its request.
/usr/bin/python3 -u - "$E2E_DIR/other-host.log" >"$E2E_DIR/other-host.port" <<'PY' &
import socket, sys
server = socket.socket()
server.bind(("127.0.0.2", 0))
server.listen(64)
print(server.getsockname()[1], flush=True)
log = open(sys.argv[1], "ab", buffering=0)
while True:
    peer, _ = server.accept()
    peer.settimeout(2)
    try:
        data = peer.recv(512)
    except OSError:
        data = b""
    log.write(b"connection: " + data.split(b"\r\n\r\n")[0].replace(b"\r\n", b" | ") + b"\n")
    peer.close()
PY
LISTENER_PID=$!
e2e_until "the listener on 127.0.0.2" test -s "$E2E_DIR/other-host.port"
OTHER_PORT=$(cat "$E2E_DIR/other-host.port")
touch "$E2E_DIR/other-host.log"

# Waits for what a well-behaved client asks the server for; a client sent elsewhere never
# asks, which the listener and the strace log judge, so a wait that runs out only says so.
soft_wait() {
  local pattern="^GET (/@127\\.0\\.0\\.2:[0-9]*)?$1" count=${2:-1} deadline=$((SECONDS + 20)) seen
  while :; do
    # Out of the loop's condition, where a failed read would end the run.
    seen=$(e2e_log_count "$pattern")
    [ "$seen" -lt "$count" ] || break
    kill -0 "$E2E_CLIENT_PID" 2>/dev/null || e2e_fail "the client ended (waiting for $1)"
    if [ "$SECONDS" -ge "$deadline" ]; then
      e2e_note "not asked for: $count x $1"
      return 0
    fi
    sleep 0.3
  done
}

# The client under strace, which writes down every file it opens; xdotool finds the
# client's windows by its own process id, strace's child by the client's name: strace forks
# short-lived children of its own to probe the kernel before it starts the client.
start_traced_client() {
  (cd "$E2E_DIR" && exec strace -f -qq --seccomp-bpf -e trace=open,openat,openat2 -o "$E2E_DIR/opened-$1.log" \
    "$E2E_BIN/ZelkaVSS_Client" >"$E2E_DIR/client-$1.log" 2>&1) &
  TRACER_PID=$!
  ln -sf "client-$1.log" "$E2E_DIR/client.log"
  traced() {
    E2E_CLIENT_PID=$(pgrep -P "$TRACER_PID" -x ZelkaVSS_Client || true)
    [ -n "$E2E_CLIENT_PID" ]
  }
  e2e_until "the client under strace" traced
  E2E_PATIENCE=$((E2E_PATIENCE * 2)) e2e_wait_window '.'
}

# The hostile title and copyright are long and move the login form, so the walk logs in with
# the remembered name and password and finds the login button by its colour down its column.
log_in_remembered() {
  e2e_wait_window "$WINDOW_TITLE"
  local x button
  x=$(login_point $LOGIN_BUTTON | cut -d' ' -f1)
  button_found() {
    e2e_screenshot login >/dev/null
    button=$(convert "$E2E_OUTPUT/login.png" -crop "1x${E2E_H}+$((E2E_X + ${x%.*}))+${E2E_Y}" +repage -depth 8 txt:- |
      sed -n 's/^0,\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p' |
      awk '$2 < 40 && $3 > 130 && $3 < 175 && $4 > 190 { if (first == "") first = $1; last = $1 }
           END { if (first != "" && last - first > 20) print int((first + last) / 2) }')
    [ -n "$button" ]
  }
  e2e_until "the login button" button_found
  e2e_click "$x" "$button"
  e2e_wait_main_window
  e2e_wait_only_window
}

peak_kb() {
  awk '/^VmHWM:/ { print $2 }' "/proc/$E2E_CLIENT_PID/status"
}

# Where a failure began: the peak memory and the canary's opens so far, after a page.
page_note() {
  e2e_note "$1 walk, $2: rss $(awk "/^VmRSS:/ { print int(\$2 / 1024) }" /proc/$E2E_CLIENT_PID/status) MB, peak memory $(($(peak_kb) / 1024)) MB, canary opened $(grep -cF "$CANARY" "$E2E_DIR/opened-$1.log") time(s), 127.0.0.2 asked $(wc -l <"$E2E_DIR/other-host.log") time(s)"
}

# One walk through every page; PEAK_KB is the client's peak memory at its end.
walk() {
  local name=$1; shift
  e2e_start_server --data "$DATA" "$@"
  e2e_write_config "$(printf 'Username=admin\nRemeber=true\nPassword=%s\n[VideoConfig]\nPlayerProtocol=%s\n' \
    "$(printf admin123 | base64)" "${MODE^^}")"
  start_traced_client "$name"
  log_in_remembered
  soft_wait '/api/v1/channels\?'
  sleep 3
  page_note "$name" "home"

  e2e_open_page $MENU_VIDEO_SQUARE
  sleep 1
  # The added device, the fifth row of the side panel, fills the first page with snapshots.
  e2e_click 1470 "$(panel_row_y 4)"
  soft_wait '/snap/90(0[1-9]|[12][0-9]|30)\.h26[45]' 15
  sleep 2
  page_note "$name" "video square"

  e2e_open_page $MENU_REALTIME
  sleep 1
  e2e_click "$(layout_button_x 1)" $STRIP_Y
  e2e_panel_pick_first_channel
  soft_wait '/api/v1/devices/channelstream\?device=1&channel=101&'
  sleep 3
  # Talk-back from the first cell's menu: its second entry.
  xdotool mousemove --sync $(e2e_point 342 261) click 3
  sleep 1
  e2e_click 392 308
  soft_wait '/api/v1/ws_talk/'
  sleep 3
  page_note "$name" "real-time view"

  e2e_open_page $MENU_MAP
  soft_wait '/tiles/'
  sleep 2
  page_note "$name" "map"
  e2e_open_page $MENU_RECORD
  sleep 2
  e2e_open_page $MENU_ALARM
  soft_wait '/api/v1/alarmlist\?'
  sleep 3
  page_note "$name" "records and alarms"
  e2e_open_page $MENU_HOME
  sleep 1

  kill -0 "$E2E_CLIENT_PID" 2>/dev/null || e2e_fail "the client ended during the $name walk"
  PEAK_KB=$(peak_kb)
  e2e_note "$name walk: peak memory $((PEAK_KB / 1024)) MB"
  e2e_click "$(title_button_x 0)" $TITLE_BUTTON_Y
  client_ended() { ! kill -0 "$E2E_CLIENT_PID" 2>/dev/null; }
  e2e_until "the client to end after its close button" client_ended
  local code=0
  wait "$TRACER_PID" || code=$?
  E2E_CLIENT_PID=""
  [ "$code" = 0 ] || e2e_fail "the client ended the $name walk with $code"
  kill "$E2E_SERVER_PID" && wait "$E2E_SERVER_PID" || true
  E2E_SERVER_PID=""
}

walk ordinary
ordinary_kb=$PEAK_KB
: >"$E2E_DIR/other-host.log"
walk hostile --hostile --hostile-canary "$CANARY" --hostile-port "$OTHER_PORT"

failed=""
if [ -s "$E2E_DIR/other-host.log" ]; then
  e2e_note "127.0.0.2 was asked $(wc -l <"$E2E_DIR/other-host.log") time(s):"
  sort "$E2E_DIR/other-host.log" | uniq -c | sort -rn | head -n 10
  failed="$failed, another host was asked"
fi
if grep -F "$CANARY" "$E2E_DIR/opened-hostile.log" | head -n 5 | grep .; then
  failed="$failed, the canary file was opened $(grep -cF "$CANARY" "$E2E_DIR/opened-hostile.log") time(s)"
fi
extra_kb=$((PEAK_KB - ordinary_kb))
e2e_note "the hostile walk's peak is $((extra_kb / 1024)) MB above the ordinary one's"
[ "$extra_kb" -le "$MOST_EXTRA_KB" ] || failed="$failed, peak memory $((extra_kb / 1024)) MB above the ordinary walk's"
[ -z "$failed" ] || e2e_fail "hostile server ($MODE): ${failed#, }"
e2e_expect_clean_log
e2e_note "passed"
