#!/usr/bin/env bash
# The docked PTZ panel's steering wheel held and let go as an operator does, with no window
# manager or under WM (openbox, icewm): a press on each of its four quarters in turn starts
# that direction, held 1.5 s, and its release stops it. The stop must reach the server soon
# after the release: each is timed at the server's request log (when it was read)
# from the moment before the release is sent to the X server; a stop held back for seconds
# (the camera keeps turning) fails the run.
# Usage (under an X server): tst_ptzwheel.sh BIN_DIR [WM]
. "$(dirname "$0")/e2e-driver.sh"
. "$(dirname "$0")/e2e-desk.sh"

# The docked panel's wheel at scale 1: its centre, and how far from it the press lands on a
# quarter (the handle covers a third of the disc, the quarters' arrows lie beyond it).
WHEEL_X=1527
WHEEL_Y=804
WHEEL_REACH=70
# A hang bound, not a timing: on two loaded cores most stops came within 0.4 s of the release.
# CTest runs it with no window manager. Stops seconds late (4.2 s the slowest of 76 cycles,
# all under openbox, the machine at load 25 to 34) came with the client's rasteriser threads
# runnable but given no CPU for seconds while the GUI thread waited for their frame; at load
# up to 20, 100 cycles under openbox, 20 under icewm and 20 with none were all within 0.35 s.
STOP_BOUND_MS=3000

# The test server's PTZ requests as "RECEIVED_MS COMMAND DIRECTION", oldest first.
ptz_log() {
  curl -sf "http://127.0.0.1:$E2E_PORT/__control/log" | /usr/bin/python3 -c '
import json, sys, urllib.parse
for entry in json.load(sys.stdin):
    if entry["path"] == "/api/v1/ptzcontrol":
        query = dict(urllib.parse.parse_qsl(entry["query"]))
        print(int(entry["receivedMs"]), query.get("command"), query.get("direction"))
'
}

ptz_count() {
  ptz_log | wc -l
}

now_ms() {
  local now
  now=$(date +%s%N)
  echo "${now%??????}"
}

# Holds the wheel's quarter DIRECTION (up, right, down, left) at DX DY from its centre for
# 1.5 s, lets go and checks the start and the stop the server saw.
hold_quarter() {
  local direction=$1 dx=$2 dy=$3 before
  before=$(ptz_count)
  # shellcheck disable=SC2046
  e2e_pointer_to $(e2e_point $((WHEEL_X + dx)) $((WHEEL_Y + dy)))
  xdotool mousedown 1
  e2e_wait_log '^GET /api/v1/ptzcontrol\?' $((before + 1))
  sleep 1.5
  # Timed before xdotool starts: the time it takes to hand the release over counts too.
  local released
  released=$(now_ms)
  xdotool mouseup 1
  e2e_wait_log '^GET /api/v1/ptzcontrol\?' $((before + 2))
  local start stop
  start=$(ptz_log | sed -n "$((before + 1))p")
  stop=$(ptz_log | sed -n "$((before + 2))p")
  [ "${start#* }" = "$direction $direction" ] || e2e_fail "a press on the $direction quarter started \"${start#* }\""
  [ "${stop#* }" = "stop $direction" ] || e2e_fail "the $direction quarter's release sent \"${stop#* }\""
  local delay=$((${stop%% *} - released))
  e2e_note "$direction: the stop reached the server $delay ms after the release"
  [ "$delay" -le "$STOP_BOUND_MS" ] || e2e_fail "the $direction quarter's stop reached the server $delay ms after the release"
}

e2e_init "$1"
e2e_start_wm "${2:-none}"
e2e_start_server
e2e_write_config 'Username=admin\n'
e2e_start_client
e2e_log_in
e2e_open_page $MENU_REALTIME
# The page slides in: its side panel takes clicks once it has come to rest.
e2e_wait_still strip "the page's button strip at rest" 0 913 700 32
e2e_panel_open $PANEL_SQUARE_X 0
e2e_click $PANEL_TEXT_X "$(panel_row_y 1)"
e2e_wait_log '^GET /api/v1/devices/channelstream\?device=1&channel=101&' 1
e2e_screenshot_drawn playing

hold_quarter up 0 $((-WHEEL_REACH))
hold_quarter right $WHEEL_REACH 0
hold_quarter down 0 $WHEEL_REACH
hold_quarter left $((-WHEEL_REACH)) 0
wrong=$(e2e_log_count '^GET /api/v1/ptzcontrol\?' 'device=1&channel=101&')
[ "$wrong" = 0 ] || e2e_fail "PTZ commands for another channel: $(e2e_server_log | grep ptzcontrol)"
e2e_expect_clean_log
e2e_note "passed"
