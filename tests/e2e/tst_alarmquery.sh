#!/usr/bin/env bash
# The alarm page as an operator meets it: the seeded alarms with their H.264 and H.265
# thumbnails, paging, a filter, a search, the snapshot preview on hover, an alarm record
# played in its window, and a download into the record folder, which repeats that do not
# bring the record leave as it is, each saying why in its popup, and a channel named with
# 100 CJK characters whose record downloads again over itself.
# The client runs as installed by root for an ordinary user (e2e_user_install), with no
# record path set: its downloads land in the user's data folder.
# Usage (under an X server): tst_alarmquery.sh BIN_DIR
. "$(dirname "$0")/e2e-driver.sh"
. "$(dirname "$0")/e2e-downloads.sh"
e2e_own_mounts "$@"

# Points of the main window at scale 1 (1688 x 950): the alarm page's filter bar, table
# and paging bar lie right of the menu.
LEVEL_BOX_X=170 FILTER_Y=76
LEVEL_ENTRY_Y=$((90 + 1 + 30 * 1 + 15)) # "一级警情", the second entry of the open box
LEVEL_LAST_ENTRY="$((LEVEL_BOX_X - 40)) $((90 + 1 + 30 * 4 + 7)) 80 16" # "四级警情"
SEARCH_X=600
RIGHT_PAGE_X=655 LEFT_PAGE_X=520 PAGER_Y=912
ROW1_Y=157 ROW_STEP=41
SNAP_X=1448 PLAY_X=1519 DOWNLOAD_X=1552
# The close button of the play window (860 x 560 with its frame's margin of 8).
PLAY_CLOSE_X=$((860 - 8 - 20)) PLAY_CLOSE_Y=$((8 + 17))
# "停止下载" of a download popup (400 x 180, in the middle of the window), its close button.
STOP_X=844 STOP_Y=$((475 + 90 - 20 - 15))
POPUP_CLOSE_X=1028 POPUP_CLOSE_Y=401 POPUP_AREA="644 385 400 180"
ALARM_LIST='^GET /api/v1/alarmlist\?'

e2e_init "$1"
e2e_note_opened
e2e_start_server --no-rtsp
e2e_user_install
RECORDS=$E2E_FILES
config="Username=admin"$'\n'
# Where the program folder is the run's to write, the downloads go to a folder of the run's own.
if [ "$E2E_FILES" = "$E2E_BIN" ]; then
  RECORDS="$E2E_DIR/records"
  config+="RecordPath=$RECORDS"$'\n'
fi
e2e_write_config "$config"
e2e_start_client
e2e_log_in
e2e_wait_log '^GET /api/v1/getuserinfo'

e2e_open_page $MENU_ALARM
e2e_wait_log "${ALARM_LIST}pageindex=0&pagesize=10&priority=0&method=0$" 2
e2e_wait_log '^GET /snap/alarm/.*\.h264' 1
e2e_wait_log '^GET /snap/alarm/.*\.h265' 1
# The pointer leaves the menu, which folds away from the table.
e2e_hover 900 600
# The picture later checks compare with: the table at rest, not a frame of the page switch
# (under a slow build the home page was still drawn over the table's left half).
e2e_wait_still table "the alarm table to stand still" 70 100 1600 440

# The second page and back.
e2e_click $RIGHT_PAGE_X $PAGER_Y
e2e_wait_log "${ALARM_LIST}pageindex=1&pagesize=10&priority=0&method=0$"
sleep 1
e2e_screenshot_drawn page2
e2e_click $LEFT_PAGE_X $PAGER_Y
e2e_wait_log "${ALARM_LIST}pageindex=0&pagesize=10&priority=0&method=0$" 3

# A level filter, then a search for a channel id on top of it.
# The list opens over 200 ms, and on a loaded machine later still: a click before it stands
# is lost. Once the table shows the first page again, its last entry drawn over the table
# says that it is open.
first_page_shown() {
  e2e_screenshot level-closed >/dev/null
  ! e2e_changed table level-closed $LEVEL_LAST_ENTRY
}
e2e_until "the first page to be shown again" first_page_shown
e2e_click $LEVEL_BOX_X $FILTER_Y
e2e_screenshot_changed table level-open "the level list to open" $LEVEL_LAST_ENTRY
sleep 0.3
e2e_click $LEVEL_BOX_X $LEVEL_ENTRY_Y
e2e_wait_log "${ALARM_LIST}pageindex=0&pagesize=10&priority=1&method=0$"
# Held past the platform's press-and-hold interval, the click still puts the caret there.
e2e_click_held $SEARCH_X $FILTER_Y 1
e2e_type 102
e2e_wait_log "${ALARM_LIST}pageindex=0&pagesize=10&priority=1&method=0&q=102$"
sleep 1
e2e_screenshot_drawn filtered

# The preview of the first row's snapshot while the pointer rests on its thumbnail.
before=$(e2e_log_count '^GET /snap/alarm/')
e2e_hover $SNAP_X $ROW1_Y
e2e_wait_log '^GET /snap/alarm/' $((before + 1))
sleep 1
e2e_screenshot_drawn preview
e2e_hover 900 600

# The first row's record plays in a window of its own; its close button stops the tile.
e2e_click $PLAY_X $ROW1_Y
e2e_other_window
e2e_wait_log '^GET /download/alarm/1\.mp4'
main_window=$E2E_WINDOW main_x=$E2E_X main_y=$E2E_Y main_w=$E2E_W main_h=$E2E_H
E2E_WINDOW=$E2E_OTHER E2E_X=$E2E_OTHER_X E2E_Y=$E2E_OTHER_Y E2E_W=$E2E_OTHER_W E2E_H=$E2E_OTHER_H
sleep 2
e2e_screenshot_drawn play
e2e_click $PLAY_CLOSE_X $PLAY_CLOSE_Y
e2e_wait_log '^GET /api/v1/devices/stopchannelstream\?device=-1&channel=-1&stream_type=playback$'
E2E_WINDOW=$main_window E2E_X=$main_x E2E_Y=$main_y E2E_W=$main_w E2E_H=$main_h
e2e_wait_only_window

# A download of the first row's record: the served bytes in the record folder.
record=/download/alarm/1.mp4
before=$(e2e_log_count "^GET $record")
e2e_click $DOWNLOAD_X $ROW1_Y
e2e_wait_log "^GET $record" $((before + 1))
downloaded() {
  [ -n "$(find "$RECORDS/record/download" -name '*.mp4' 2>/dev/null)" ]
}
e2e_until "the record in $RECORDS/record/download" downloaded
file=$(find "$RECORDS/record/download" -name '*.mp4' | head -n 1)
curl -sf "http://127.0.0.1:$E2E_PORT$record" -o "$E2E_DIR/served.mp4"
cmp -s "$file" "$E2E_DIR/served.mp4" || e2e_fail "$file differs from $record as served"
e2e_note "downloaded $(basename "$file")"
sleep 1
e2e_screenshot_drawn downloaded
[ "$(e2e_opened_count)" = 1 ] || e2e_fail "the finished download opened $(cat "$E2E_DIR/opened")"

# The record again, broken off half-way and as answers that are not the record: each
# repeat fails, opens no folder, keeps its popup, which says why, and leaves the complete
# copy alone.
# shellcheck disable=SC2034 # read by e2e_repeat_fails (e2e-downloads.sh)
E2E_DOWNLOAD_PATH=$record E2E_DOWNLOAD_AT="$DOWNLOAD_X $ROW1_Y" E2E_DOWNLOAD_ERROR='^downAlarmRecord error' \
  E2E_KEPT_RECORD=$file E2E_KEPT_COPY="$E2E_DIR/served.mp4" \
  E2E_POPUP_AREA=$POPUP_AREA E2E_POPUP_CLOSE="$POPUP_CLOSE_X $POPUP_CLOSE_Y"
# Off the button first: xdotool's synchronous move to where the pointer already is waits 15 s.
e2e_hover 900 600
e2e_download_faults e2e_repeat_fails 3
curl -sf -X POST "http://127.0.0.1:$E2E_PORT/__control/fault/clear" >/dev/null
# Each of those popups named the alarm whose record failed (alarm 1 of the seeded data).
untitled=$(grep 'download popup: ' "$E2E_DIR/client.log" | grep -Fv 'download popup: 下载录像: [西门停车场]-2026-12-01 11:07:13 | ' || true)
[ -z "$untitled" ] || e2e_fail "download popups that do not name the alarm: $untitled"

# A slow download of the second row (alarm 29): its popup with the bar moving; "停止下载"
# ends it and leaves no file behind, the popup stays open.
curl -sf -X POST -d '{"path":"/download/alarm/29.mp4","slowChunkDelayMs":1,"slowWithLength":true}' \
  "http://127.0.0.1:$E2E_PORT/__control/fault" >/dev/null
e2e_click $DOWNLOAD_X $((ROW1_Y + ROW_STEP))
e2e_wait_log '^GET /download/alarm/29\.mp4'
sleep 2
e2e_screenshot_drawn downloading
e2e_click $STOP_X $STOP_Y
sleep 1
e2e_screenshot_drawn stopped
left=$(find "$RECORDS/record/download" -type f | wc -l)
[ "$left" = 1 ] || e2e_fail "the stopped download left files: $(ls -a "$RECORDS/record/download")"
# Nothing runs any more: the button reads "关闭" and closes the popup.
e2e_click $STOP_X $STOP_Y
e2e_screenshot_changed stopped stopped-closed "the stopped download's popup to close at its button" $POPUP_AREA
curl -sf -X POST "http://127.0.0.1:$E2E_PORT/__control/fault/clear" >/dev/null

# Alarm 1 of a channel named with 100 CJK characters (300 bytes). Its popup's title is cut
# in the name and keeps the time; its record downloads under a name cut to leave room for
# the temporary file a repeat writes beside it, and so downloads again over itself.
long_name=$(printf '通%.0s' {1..100})
e2e_seed_data "$E2E_OUTPUT/long-name.json" \
  "next(a for a in data['Alarms'] if a['ID'] == 1)['ChannelName'] = '$long_name'"
curl -sf -X POST --data-binary @"$E2E_OUTPUT/long-name.json" "http://127.0.0.1:$E2E_PORT/__control/data" >/dev/null ||
  e2e_fail "the server did not take the long channel name"
# The same search again: a character off and back on.
e2e_click $SEARCH_X $FILTER_Y
e2e_key End
e2e_key BackSpace
e2e_wait_log "${ALARM_LIST}pageindex=0&pagesize=10&priority=1&method=0&q=10$"
e2e_type 2
e2e_wait_log "${ALARM_LIST}pageindex=0&pagesize=10&priority=1&method=0&q=102$" 2
e2e_hover 900 600
sleep 1
e2e_screenshot_drawn long-name
long_title="下载录像: [$long_name]-2026-12-01 11:07:13"

# A failure first, for the popup to stay: its title, and its button that closes it.
before=$(e2e_popup_lines)
curl -sf -X POST -d '{"path":"/download/alarm/1.mp4","status":200,"contentType":"application/json","body":"{}"}' \
  "http://127.0.0.1:$E2E_PORT/__control/fault" >/dev/null
e2e_click $DOWNLOAD_X $ROW1_Y
long_failed() {
  grep 'download popup: .* | ' "$E2E_DIR/client.log" | tail -n +$((before + 1)) | grep -Fq "download popup: $long_title | "
}
e2e_until "the popup of the long-named alarm's failed download" long_failed
# The pointer on the button before as after its click: only the close changes the popup's area.
e2e_hover $STOP_X $STOP_Y
sleep 1
e2e_screenshot_drawn long-name-failed
e2e_click $STOP_X $STOP_Y
e2e_screenshot_changed long-name-failed long-name-closed "the failed download's popup to close at its button" $POPUP_AREA
curl -sf -X POST "http://127.0.0.1:$E2E_PORT/__control/fault/clear" >/dev/null

# Two downloads: the second replaces the first.
long_file="$RECORDS/record/download/$(printf '通%.0s' {1..73})-102-2026-12-01-11-07-13.mp4"
for download in 1 2; do
  before=$(e2e_popup_lines)
  opened=$(e2e_opened_count)
  e2e_click $DOWNLOAD_X $ROW1_Y
  long_ended() {
    [ "$(e2e_opened_count)" -gt "$opened" ] || [ "$(e2e_popup_lines)" -gt "$before" ]
  }
  e2e_until "the long-named alarm's download $download to end" long_ended
  said=$(grep 'download popup: .* | ' "$E2E_DIR/client.log" | tail -n +$((before + 1)) || true)
  [ -z "$said" ] || e2e_fail "the long-named alarm's download $download failed: $said"
  e2e_hover 900 600
done
cmp -s "$long_file" "$E2E_DIR/served.mp4" || e2e_fail "no record as served in $long_file: $(ls "$RECORDS/record/download")"
left=$(find "$RECORDS/record/download" -type f | wc -l)
[ "$left" = 2 ] || e2e_fail "the long-named alarm's downloads left: $(ls -a "$RECORDS/record/download")"
e2e_note "downloaded twice: $(basename "$long_file") ($(basename "$long_file" | wc -c) bytes with the line end)"

e2e_expect_clean_log
e2e_note "passed"
