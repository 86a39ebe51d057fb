#!/usr/bin/env bash
# The alarm playback and the main window's full screen among a window manager's rules, on a
# desk of two monitors (A 1920 x 1080, the primary, B 1600 x 900 right of it): the playback
# stays above the main window at every click on the main window, in normal and in full
# screen, and a second alarm's play brings it to the front with the new clip; full screen
# covers exactly the monitor the main window is on, above the desktop's panel, and gives
# back the exact old geometry. Minimised from full screen and brought back, the main window
# is full screen again; a minimised popup shows again (E2E_MINIMISE_ROUNDS times each, 2 by
# default); taken out of full screen by the desktop (wmctrl), it is a normal window again.
# Keys typed into a field reach it after the window's own minimise and full-screen buttons
# (E2E_BUTTON_ROUNDS, 1 by default); the window manager's maximise covers the monitor's work
# area and its un-maximise gives back the old box (E2E_MAXIMISE_ROUNDS, 1 by default).
# With no window manager, nothing but the client keeps the playback above the main window:
# it stays above at each full screen on and off (E2E_MINIMISE_ROUNDS times); minimising
# and the desktop's ways are a window manager's and not tried.
# Usage (under Xvfb -noreset -screen 0 3520x1080x24): wmstacking.sh BIN_DIR WM [DESK]
#   WM: openbox or icewm (whose task bar lies along A's bottom), or none
#   DESK: two (the default), or one: A alone (under -screen 0 1920x1080x24), for runs by
#   hand; what is shown on B is left out
. "$(dirname "$0")/e2e-driver.sh"
. "$(dirname "$0")/e2e-desk.sh"

WM=$2
DESK=${3:-two}
# Points of the main window at scale 1 (1688 x 950; in full screen they scale with it): the
# home page's latest alarms, the play triangles of the first two rows; where a hand clicks
# around the playback: under the title, the device list, the status rings, the charts and
# their legends.
PLAY_X=1484 PLAY_Y=195 ALARM_ROW_STEP=264
CLICKS=("844 45" "211 274" "127 369" "116 506" "285 506" "169 802" "633 780" "1097 780" "633 886" "1097 886")

add_monitor A 1920 1080 0 0
[ "$DESK" = one ] || add_monitor B 1600 900 1920 0
e2e_init "$1"
# The desk as the window manager alone shows it, for its panel.
e2e_start_wm "$WM"
sleep 1
e2e_screenshot desk-only
e2e_start_server
e2e_write_config $'Username=admin\n'
e2e_start_client
e2e_log_in
MAIN=$E2E_WINDOW
settle "$(date +%s%N)"
e2e_wait_log '^GET /snap/alarm/23\.'
sleep 1

use_main() {
  E2E_WINDOW=$MAIN
  e2e_refresh_geometry
}

# Whether the first window lies above the second: in the window manager's stacking order,
# or without one in the X server's (the root's children, bottom to top).
stacked_above() {
  local order
  if [ "$WM" = none ]; then
    order=$(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }' | tac)
  else
    order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
  fi
  local upper lower i=0 w
  for w in $order; do
    i=$((i + 1))
    [ "$((w))" = "$1" ] && upper=$i
    [ "$((w))" = "$2" ] && lower=$i
  done
  [ -n "${upper:-}" ] && [ -n "${lower:-}" ] && [ "$upper" -gt "$lower" ]
}

# The popup above the main window: by the window manager's stacking order, and on screen
# (its close button shows as it did when it opened).
expect_popup_above() {
  local what=$1
  above() { stacked_above "$POPUP" "$MAIN"; }
  e2e_until "the alarm playback above the main window ($what)" above
  use_popup
  # shellcheck disable=SC2086
  e2e_screenshot_same popup-opened popup-now "the alarm playback's close button in front ($what)" $POPUP_CLOSER
  use_main
}

use_popup() {
  E2E_WINDOW=$POPUP
  e2e_refresh_geometry
  POPUP_CLOSER="$((E2E_W - 40)) 10 32 28"
}

# A point of the main window given at scale 1, where it is at the window's size now.
main_point() {
  awk -v x="$1" -v y="$2" -v w="$E2E_W" -v h="$E2E_H" 'BEGIN { printf "%d %d\n", x * w / 1688, y * h / 950 }'
}

# The alarm list keeps its rows' height at any window size; its column follows the width.
play_alarm() {
  # shellcheck disable=SC2046
  e2e_click $(awk -v x="$PLAY_X" -v w="$E2E_W" 'BEGIN { printf "%d\n", x * w / 1688 }') "$1"
}

# The first alarm's playback, centred on the main window. Mapped, it may show what lies
# behind it for a while on a loaded machine: its close button is taken as it looks once it
# differs from what was there before, and then holds still (faded in).
e2e_screenshot before-popup >/dev/null
play_alarm $PLAY_Y
e2e_wait_window --new '.'
POPUP=$E2E_WINDOW
use_popup
# shellcheck disable=SC2086
e2e_screenshot_changed before-popup popup-drawn "the alarm playback drawn" $POPUP_CLOSER
# shellcheck disable=SC2086
e2e_wait_still popup-opened "the alarm playback faded in" $POPUP_CLOSER
transient=$(xprop -id "$POPUP" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
[ "$((transient))" = "$MAIN" ] || e2e_fail "the alarm playback is not transient for the main window: $(xprop -id "$POPUP" WM_TRANSIENT_FOR)"
use_main

click_around() {
  local point
  for point in "${CLICKS[@]}"; do
    # shellcheck disable=SC2046,SC2086
    e2e_click $(main_point $point)
    sleep 0.2
  done
  expect_popup_above "$1"
}
click_around "normal"

# Full screen on A: exactly A, above the task bar; the popup stays above. Without a window
# manager the window covers its monitor and one pixel more.
FULL_ON_A="0 0 1920 1080"
[ "$WM" != none ] || FULL_ON_A="0 0 1921 1081"
normal_box=$(window_box)
e2e_click "$(title_button_x 1)" $TITLE_BUTTON_Y
# shellcheck disable=SC2086
expect_box $FULL_ON_A "full screen on A"
# Drawn over A's bottom rows, where icewm's task bar lies: each pixel there differs from the
# desk alone (a window not drawn yet shows what was there before, the task bar included).
covers_bottom() {
  e2e_screenshot full-on-a >/dev/null
  e2e_crops_differing "$E2E_OUTPUT/desk-only.png" "$E2E_OUTPUT/full-on-a.png" 1920x30+0+1050
  [ "$E2E_DIFFERING" -ge $((1920 * 30 * 98 / 100)) ]
}
e2e_until "the full screen drawn over A's bottom rows, with no task bar there" covers_bottom
click_around "full screen"

# The second alarm while the popup lies behind nothing: the new clip plays in it, in front.
clips=$(e2e_log_count '^GET /download/alarm/')
play_alarm $((PLAY_Y + ALARM_ROW_STEP))
e2e_wait_log '^GET /download/alarm/' $((clips + 1))
expect_popup_above "after the second play"

e2e_click "$(title_button_x 1)" $TITLE_BUTTON_Y
# shellcheck disable=SC2086
expect_box $normal_box "the main window back from full screen"
expect_popup_above "back from full screen"

# Without a window manager: full screen on and off again and again, the popup above it
# each time (it used to lie behind the main window, its close button out of reach).
if [ "$WM" = none ]; then
  for ((round = 1; round <= ${E2E_MINIMISE_ROUNDS:-2}; round++)); do
    e2e_click "$(title_button_x 1)" $TITLE_BUTTON_Y
    # shellcheck disable=SC2086
    expect_box $FULL_ON_A "full screen on A (round $round)"
    expect_popup_above "full screen (round $round)"
    e2e_click "$(title_button_x 1)" $TITLE_BUTTON_Y
    # shellcheck disable=SC2086
    expect_box $normal_box "back from full screen (round $round)"
    expect_popup_above "back from full screen (round $round)"
  done
  e2e_expect_clean_log
  e2e_note "passed"
  exit 0
fi

# Minimised from full screen and brought back (by an activation, as the task bar's entry
# does): full screen again, the popup above it; the button then gives back the exact normal
# box, no longer above, which the caption moves.
net_state_of() { xprop -id "$1" _NET_WM_STATE 2>/dev/null || true; }
minimised() { xprop -id "$1" WM_STATE 2>/dev/null | grep -qi 'iconic'; }
shown() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
full_screen_state() { net_state_of "$MAIN" | grep -q _NET_WM_STATE_FULLSCREEN; }
not_above() { ! net_state_of "$MAIN" | grep -q _NET_WM_STATE_ABOVE; }
# The full-screen button as the window shows it (the hand clicks only once the client has
# drawn the window at its new size, and its icon tells full screen from normal).
button_box() { echo "$(($(title_button_x 1) - 16)) $((TITLE_BUTTON_Y - 16)) 32 32"; }
# The first picture of each is the one the later ones must match: taken just after a
# resize, it is awaited still over two seconds, past the client's rest before it reads its
# window picture at the new size (drawn scaled until then, a line under the button a
# fraction of a pixel off) on a loaded machine.
button_drawn() {
  # shellcheck disable=SC2046
  if [ -f "$E2E_OUTPUT/$1.png" ]; then
    e2e_screenshot_same "$1" "$1-now" "$2" $(button_box)
  else
    E2E_STILL_SPAN_US=2000000 e2e_wait_still "$1" "$2" $(button_box)
  fi
}
for ((round = 1; round <= ${E2E_MINIMISE_ROUNDS:-2}; round++)); do
  use_main
  normal_box=$(window_box)
  button_drawn button-normal "the full-screen button of the normal window (round $round)"
  e2e_click "$(title_button_x 1)" $TITLE_BUTTON_Y
  expect_box 0 0 1920 1080 "full screen on A before the minimise (round $round)"
  button_drawn button-full "the restore button of the full screen (round $round)"
  e2e_click "$(title_button_x 2)" $TITLE_BUTTON_Y
  e2e_until "the main window minimised from full screen" minimised "$MAIN"
  xdotool windowactivate "$MAIN"
  e2e_until "the main window shown again" shown "$MAIN"
  expect_box 0 0 1920 1080 "full screen again after the way back from the task bar (round $round)"
  e2e_until "the full-screen state again" full_screen_state
  button_drawn button-full "the restore button after the way back (round $round)"
  expect_popup_above "full screen, minimised and back (round $round)"
  use_main
  e2e_click "$(title_button_x 1)" $TITLE_BUTTON_Y
  # shellcheck disable=SC2086
  expect_box $normal_box "normal after full screen, the minimise and the way back (round $round)"
  e2e_until "the main window no longer above (round $round)" not_above
done
button_drawn button-normal "the full-screen button after the last round"

# Taken out of full screen by the desktop (as a shortcut of its own does): normal again, no
# longer above, the button's icon for the next full screen; the caption moves it.
normal_box=$(window_box)
e2e_click "$(title_button_x 1)" $TITLE_BUTTON_Y
expect_box 0 0 1920 1080 "full screen on A before the desktop's own way out"
button_drawn button-full "the restore button before the desktop's own way out"
# Off the place of the button in the normal window, which would show it hovered.
e2e_pointer_to 960 700
wmctrl -i -r "$MAIN" -b remove,fullscreen
# shellcheck disable=SC2086
expect_box $normal_box "normal after the desktop took the window out of full screen"
e2e_until "the main window no longer above after the desktop's way out" not_above
button_drawn button-normal "the full-screen button after the desktop's way out"
e2e_caption_drag 600 20 100 20 4
e2e_note "moved by its caption after full screen, the minimise and the way back: $DRAG_FROM to $(window_box)"

# The popup minimised on its own (icewm gives it a task bar entry): each play shows it
# again, in front. openbox minimises the main window with it: the main window brought back
# brings the popup back above it.
for ((round = 1; round <= ${E2E_MINIMISE_ROUNDS:-2}; round++)); do
  xdotool windowminimize "$POPUP"
  e2e_until "the alarm playback minimised (round $round)" minimised "$POPUP"
  if minimised "$MAIN"; then
    e2e_note "$WM minimised the main window with its popup: the main window brought back"
    xdotool windowactivate "$MAIN"
    e2e_until "the main window shown again with its popup" shown "$MAIN"
  else
    e2e_note "$WM minimised the popup alone: the alarm played again"
    use_main
    play_alarm $PLAY_Y
  fi
  e2e_until "the alarm playback shown again (round $round)" shown "$POPUP"
  expect_popup_above "after the popup was minimised (round $round)"
done

# The keys after the window's own buttons (E2E_BUTTON_ROUNDS rounds, 1 by default): typed
# into the alarm page's search field, they still reach it once the main window is back
# from its minimise button, and in and out of full screen by its button (each pressed with
# a click or a held press, in turn); a Space goes into the field, never to the button (it
# minimised the window again, or left full screen). The playback is closed first: it would
# take the keys.
use_popup
e2e_click $((E2E_W - 24)) 24
hidden() { ! shown "$1"; }
e2e_until "the alarm playback closed" hidden "$POPUP"
use_main
ALARM_LIST='^GET /api/v1/alarmlist\?pageindex=0&pagesize=10&priority=0&method=0'
e2e_open_page $MENU_ALARM
e2e_wait_log "${ALARM_LIST}\$"
e2e_hover 900 600
sleep 0.5
SEARCHED=ab
e2e_click 600 76
e2e_type $SEARCHED
e2e_wait_log "${ALARM_LIST}&q=ab\$"
# Types TEXT, then a Space and a letter: the field's text (as the query sends it) must end
# so; the window's box and state are what they were.
type_into_field() {
  local box
  box=$(window_box)
  e2e_wait_shown
  e2e_type "$1"
  e2e_key space
  e2e_type "$2"
  SEARCHED="$SEARCHED$1%20$2"
  e2e_wait_log "${ALARM_LIST}&q=${SEARCHED}\$"
  # shellcheck disable=SC2086
  expect_box $box "the window as it was after a Space ($3)"
  ! minimised "$MAIN" || e2e_fail "a Space minimised the main window ($3)"
}
# Title button N, held a second when HELD is odd.
press_button() {
  if [ $(($2 % 2)) = 1 ]; then e2e_click_held "$(title_button_x "$1")" $TITLE_BUTTON_Y 1
  else e2e_click "$(title_button_x "$1")" $TITLE_BUTTON_Y; fi
}
for ((round = 1; round <= ${E2E_BUTTON_ROUNDS:-1}; round++)); do
  use_main
  normal_box=$(window_box)
  press_button 2 "$round"
  e2e_until "the main window minimised by its button (round $round)" minimised "$MAIN"
  xdotool windowactivate "$MAIN"
  e2e_until "the main window shown again (round $round)" shown "$MAIN"
  type_into_field c d "back from the minimise (round $round)"
  press_button 1 $((round + 1))
  expect_box 0 0 1920 1080 "full screen by the button (round $round)"
  type_into_field e f "full screen (round $round)"
  press_button 1 "$round"
  # shellcheck disable=SC2086
  expect_box $normal_box "out of full screen by the button (round $round)"
  type_into_field g h "out of full screen (round $round)"
done

# The window manager's maximise (a desktop key, its window menu) and un-maximise
# (E2E_MAXIMISE_ROUNDS rounds, 1 by default): maximised, the window covers monitor A less
# the panels and stays so, also after full screen on and off by its button; un-maximised, it
# is back in its old box.
maximised() { net_state_of "$MAIN" | grep -q '_NET_WM_STATE_MAXIMIZED_VERT, _NET_WM_STATE_MAXIMIZED_HORZ\|_NET_WM_STATE_MAXIMIZED_HORZ, _NET_WM_STATE_MAXIMIZED_VERT'; }
# From elsewhere: the button may lie where the pointer rests (openbox's work area is the
# whole monitor), and xdotool waits 15 s for a move onto the pointer's own place.
click_full_screen_button() {
  xdotool mousemove 960 700
  e2e_click "$(title_button_x 1)" $TITLE_BUTTON_Y
}
work_height=$(xprop -root _NET_WORKAREA | awk -F'[=,]' '{ print $5 + 0 }')
for ((round = 1; round <= ${E2E_MAXIMISE_ROUNDS:-1}; round++)); do
  use_main
  normal_box=$(window_box)
  wmctrl -i -r "$MAIN" -b add,maximized_vert,maximized_horz
  expect_box 0 0 1920 "$work_height" "maximised by the window manager over A's work area (round $round)"
  # Past the rest after which the client judges a move: it keeps the window manager's box.
  sleep 1
  { [ "$(window_box)" = "0 0 1920 $work_height" ] && maximised; } ||
    e2e_fail "the maximised window left the work area or its state: $(window_box), $(net_state_of "$MAIN") (round $round)"
  e2e_screenshot_drawn "maximised-$round"
  click_full_screen_button
  expect_box 0 0 1920 1080 "full screen from the maximised window (round $round)"
  click_full_screen_button
  expect_box 0 0 1920 "$work_height" "maximised again after full screen (round $round)"
  e2e_until "the maximised state again after full screen (round $round)" maximised
  wmctrl -i -r "$MAIN" -b remove,maximized_vert,maximized_horz
  # shellcheck disable=SC2086
  expect_box $normal_box "back in its old box after the window manager's un-maximise (round $round)"
  sleep 1
  [ "$(window_box)" = "$normal_box" ] || e2e_fail "the un-maximised window went on to $(window_box) from $normal_box (round $round)"
done

# Full screen on B: exactly B, not one pixel on A; back at the exact old place.
if [ "$DESK" = two ]; then
  move_to 2000 60 B
  normal_box=$(window_box)
  e2e_click "$(title_button_x 1)" $TITLE_BUTTON_Y
  expect_box 1920 0 1600 900 "full screen on B"
  e2e_screenshot_drawn full-on-b
  e2e_click "$(title_button_x 1)" $TITLE_BUTTON_Y
  # shellcheck disable=SC2086
  expect_box $normal_box "the main window back from full screen on B"
fi

e2e_expect_clean_log
e2e_note "passed"
