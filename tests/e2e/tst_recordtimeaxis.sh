#!/usr/bin/env bash
# The time-axis view of the record page as an operator meets it: a channel and a day
# with cloud records show their bars under the ruler; a double-click on a bar plays that
# record from the picked time; the cursor moves on with playback; wheel steps over the
# ruler zoom it until the minute labels show; a double-click on the tile lets it fill
# the view in place of the time line, and another puts it back; a device record plays
# from the address the server gives for it.
# Usage (under an X server): tst_recordtimeaxis.sh BIN_DIR
. "$(dirname "$0")/e2e-driver.sh"

# The calendar's grid starts its weeks on the locale's first day: the C locale's Monday.
export LC_ALL=C.UTF-8

# Points of the main window at scale 1 (1688 x 950). The time axis view fills the
# left 1368 below the top bar: its tile above, its time line in the bottom 140, the
# record bars around BAR_Y (ruler_x and BAR_Y in e2e-layout.sh).
TILE_AREA="0 80 1368 720"
TILE_CENTRE="684 440"
TIME_LINE_AREA="0 810 1368 140"
# Left of the playback cursor once the ruler is zoomed about it at 12:45 (x 712), which
# playback moves only to the right: nothing there moves by itself.
TIME_LINE_LEFT="0 810 600 140"
RECORD_BAR_POINT="300 $BAR_Y"
RECORD_BAR_COLOUR="172 136 14"

e2e_init "$1"
# The seeded day (08:00, 12:30, 20:15) with a record of the late evening, 22:30 to 22:40;
# today without cloud records, so that the bars come from the day picked.
DATA=$E2E_OUTPUT/late-record.json
e2e_seed_data "$DATA" "$NO_CLOUD_RECORDS_TODAY
data['Records']['Day'].append({'Time': '223000', 'Duration': 600})"
e2e_start_logged_in --no-rtsp --data "$DATA"
e2e_open_page $MENU_RECORD
sleep 1

# The first channel of the first device, then a record day of this month: cloud records
# at 08:00 (10 min), 12:30 (30 min) and 20:15 (5 min).
e2e_panel_pick_first_channel
e2e_wait_log "^GET /api/v1/record/querydaily\?id=101&recordType=Cloud&period=$(date +%Y%m%d)&start=0&limit=999$"
e2e_click $RECORD_DATE_BOX
e2e_wait_log "^GET /api/v1/record/querymonthly\?id=101&recordType=Cloud&period=$(date +%Y%m)$"
sleep 1
e2e_pick_calendar_day $RECORD_DAY
day=$(date +%Y%m)0$RECORD_DAY
e2e_wait_log "^GET /api/v1/record/querydaily\?id=101&recordType=Cloud&period=${day}&start=0&limit=999$"
e2e_click $RECORD_VIEW_SWITCH
e2e_hover 1500 600
sleep 1
# Bars (amber over the dark strip) at 08:05, 12:45 and, without a drag, 22:35; none at
# 10:00 nor at 23:30. The time axis slides in: the bars are judged where it comes to rest.
on_bar() {
  local red green blue
  read -r red green blue < <(e2e_pixels "$E2E_OUTPUT/bars.png" $((E2E_X + $(ruler_x "$1"))) $((E2E_Y + BAR_Y)))
  [ "$red" -ge 128 ]
}
bars_shown() {
  e2e_screenshot bars >/dev/null
  on_bar 29100 && on_bar 45900 && ! on_bar 36000 && on_bar 81300 && ! on_bar 84600
}
e2e_until "the record bars at 08:05, 12:45 and 22:35 at the default window size, none at 10:00 nor 23:30 (bars.png)" bars_shown
convert "$E2E_OUTPUT/bars.png" -crop "1368x140+$E2E_X+$((E2E_Y + 810))" +repage "$E2E_OUTPUT/time-line.png"

# A double-click at 12:45 plays the 12:30 record from its middle.
e2e_double_click "$(ruler_x 45900)" $BAR_Y
e2e_wait_log "^GET /vod/record/101/${day}123000\.mp4"
e2e_hover 1500 600
sleep 3
e2e_screenshot playing-1
e2e_expect_changed bars playing-1 "a picture in the tile" $TILE_AREA
grep -q "qml: http://127.0.0.1:$E2E_PORT/vod/record/101/${day}123000.mp4" "$E2E_DIR/client.log" \
  || e2e_fail "the client did not play the 12:30 record"
# The player seeked into it: the record was asked for again from inside its bytes.
curl -sf "http://127.0.0.1:$E2E_PORT/__control/log" | grep -q '\["Range","bytes=[1-9][0-9]*-"\]' \
  || e2e_fail "no seek into the record"

# Zoomed about the cursor until the minute labels show, the cursor moves with playback.
e2e_hover 700 830
xdotool click --repeat 45 --delay 50 4
e2e_hover 1500 600
sleep 1
e2e_screenshot zoomed-1
e2e_screenshot zoomed-2
e2e_expect_changed zoomed-1 zoomed-2 "the cursor to move with playback" $TIME_LINE_AREA

# A double-click on the tile lets it cover the time line; another brings the time line back.
e2e_double_click $TILE_CENTRE
e2e_hover 1500 600
sleep 1
e2e_screenshot maximised
e2e_expect_changed zoomed-2 maximised "the tile to fill the view" $TIME_LINE_LEFT
e2e_double_click $TILE_CENTRE
e2e_hover 1500 600
# The record's bar, which the maximised tile covers. (The time line itself is laid out
# again on the way back and may stand a pixel off its first place.)
e2e_screenshot_colour restored "the time line to come back" $RECORD_BAR_POINT $RECORD_BAR_COLOUR

# Device records: the device tab, then the 10th (a device day in the seeded data); a
# double-click at 08:05 asks the server for the record's playback address and plays it.
e2e_click $RECORD_DEVICE_TAB
e2e_wait_log "^GET /api/v1/record/querydaily\?id=101&recordType=Device&period=${day}&start=0&limit=999$"
e2e_click $RECORD_DATE_BOX
sleep 1
e2e_pick_calendar_day 10
device_day=$(date +%Y%m)10
e2e_wait_log "^GET /api/v1/record/querydaily\?id=101&recordType=Device&period=${device_day}&start=0&limit=999$"
e2e_hover 1500 600
sleep 1
e2e_double_click "$(ruler_x 29100)" $BAR_Y
e2e_wait_log "^GET /api/v1/devices/record/playback\?channel=101&file=dev_101_${device_day}080000\.mp4&protocol=flv&stime=${device_day}080000&etime=${device_day}081000$"
e2e_wait_log "^GET /vod/device/101/${device_day}080000-${device_day}081000\.flv"
e2e_hover 1500 600
sleep 3
e2e_screenshot device-playing

e2e_close_and_pass
