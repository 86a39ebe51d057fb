# End-to-end steps of downloads, for the scripts that download (source it after
# e2e-driver.sh):
#
#   e2e_note_opened             before the client starts: a stand-in for the desktop's
#                               opener (xdg-open, which Qt.openUrlExternally runs) that notes
#                               each address it is given; e2e_opened_count says how many
#   e2e_download_faults REPEAT BREAK_OFFS [stall]
#                               a repeated download that does not bring the record, each
#                               run and judged by the script's function REPEAT (WHAT FAULT
#                               [SCREENSHOT]), then its popup seen saying why: broken off
#                               half-way BREAK_OFFS times (or E2E_BREAK_OFFS), answered by an
#                               error document with status 200 once (or E2E_JSON_ERRORS), by
#                               an empty 200 typed as video, a 204, a JSON error typed as
#                               video, plain text typed as video, an untyped HTML page (opening
#                               as a page, with a comment, with its head), a gzip-encoded JSON
#                               error, a PNG error picture typed as video, a chunked body broken
#                               off, a body ended by its close cut short (plain, gzip-encoded,
#                               an MP4 whose mdat runs to the end, one cut where its mdat
#                               starts) (each E2E_FAULT_ROUNDS times), and e2e_download_cuts;
#                               with "stall", a body that stops coming (the client gives up
#                               after 60 s)
#   e2e_download_cuts REPEAT    rounds of a record cut where its own index or size says it
#                               goes on and sent as if whole (an MP4 with its length or in
#                               chunks, an FLV, an MP4 whose movie box runs to the end cut
#                               after its video track by the close, an FLV whose keyframe
#                               index passes 64 KB, a fragmented MP4 by the close, one whose
#                               segment index lists more), of null packets, of a TS whose
#                               video packet holds no picture, and of a gzip bomb of null
#                               packets
#   e2e_repeat_fails WHAT FAULT [SCREENSHOT]
#                               such a round for a page whose finished record is downloaded
#                               again (E2E_DOWNLOAD_* and E2E_POPUP_* say where)

e2e_note_opened() {
  mkdir -p "$E2E_DIR/opener"
  printf '#!/bin/sh\necho "$1" >>"%s"\n' "$E2E_DIR/opened" >"$E2E_DIR/opener/xdg-open"
  chmod +x "$E2E_DIR/opener/xdg-open"
  : >"$E2E_DIR/opened"
  export PATH="$E2E_DIR/opener:$PATH"
}

# A round of e2e_download_faults: FAULT set on the server for E2E_DOWNLOAD_PATH, the
# download clicked at E2E_DOWNLOAD_AT ("X Y"), and its end awaited (another line of the
# client's log matching E2E_DOWNLOAD_ERROR, or a second file opened). It must open nothing,
# leave the finished record E2E_KEPT_RECORD (E2E_KEPT_COPY holds its bytes) alone in its
# folder, and keep its popup (with SCREENSHOT: still shown a second later in E2E_POPUP_AREA,
# "X Y W H"); the popup is then closed at E2E_POPUP_CLOSE ("X Y").
e2e_repeat_fails() { # WHAT FAULT [SCREENSHOT]
  local failures folder=${E2E_KEPT_RECORD%/*}
  e2e_count_lines "$E2E_DIR/client.log" "$E2E_DOWNLOAD_ERROR"
  failures=$E2E_COUNT
  curl -sf -X POST -d "{\"path\": \"$E2E_DOWNLOAD_PATH\", $2}" "http://127.0.0.1:$E2E_PORT/__control/fault" >/dev/null ||
    e2e_fail "the fault was not set"
  # shellcheck disable=SC2086
  e2e_click $E2E_DOWNLOAD_AT
  repeat_ended() {
    e2e_count_lines "$E2E_DIR/client.log" "$E2E_DOWNLOAD_ERROR"
    [ "$E2E_COUNT" -gt "$failures" ] && return
    e2e_count_lines "$E2E_DIR/opened"
    [ "$E2E_COUNT" -gt 1 ]
  }
  e2e_until "the download $1 to end" repeat_ended
  [ "$(e2e_opened_count)" = 1 ] || e2e_fail "the download $1 was reported complete"
  cmp -s "$E2E_KEPT_RECORD" "$E2E_KEPT_COPY" || e2e_fail "the download $1 replaced the record"
  [ "$(ls -A "$folder")" = "${E2E_KEPT_RECORD##*/}" ] || e2e_fail "the download $1 left $(ls -A "$folder")"
  # shellcheck disable=SC2086
  [ -z "${3:-}" ] || e2e_expect_stays_shown downloaded "$3" "the popup of the download $1, open after it failed" $E2E_POPUP_AREA
  # shellcheck disable=SC2086
  e2e_click $E2E_POPUP_CLOSE
}

e2e_opened_count() {
  e2e_count_lines "$E2E_DIR/opened"
  echo "$E2E_COUNT"
}

# The lines the download popups showed so far, each "download popup: TITLE | TEXT".
e2e_popup_lines() {
  e2e_count_lines "$E2E_DIR/client.log" 'download popup: .* \| '
  echo "$E2E_COUNT"
}

# REPEAT's round of a fault, then the popup that says why (TEXT_RE, grep -E) in a line after
# the BEFORE ones.
e2e_download_fault() { # REPEAT WHAT FAULT TEXT_RE [SCREENSHOT]
  local before text=$4
  before=$(e2e_popup_lines)
  "$1" "$2" "$3" ${5:+"$5"}
  said() { grep 'download popup: .* | ' "$E2E_DIR/client.log" | tail -n +$((before + 1)) | grep -Eq "\| ($text)\$"; }
  e2e_until "the popup of the download $2 to say why ($text)" said
}

E2E_INCOMPLETE='下载不完整\.|下载失败：与服务器的连接已中断\.'
E2E_CUT_SHORT='下载不完整\.'
E2E_NOT_THE_FILE='服务器返回的不是文件\.'
E2E_NO_FILE='服务器未返回文件\.|服务器返回的不是文件\.'

e2e_download_faults() {
  local repeat=$1 i
  e2e_download_fault "$repeat" "broken off" '"closeMidBody": true' "$E2E_INCOMPLETE" broken-off
  for ((i = 2; i <= ${E2E_BREAK_OFFS:-$2}; i++)); do
    e2e_download_fault "$repeat" "broken off ($i)" '"closeMidBody": true' "$E2E_INCOMPLETE"
  done
  local json='"body": "{\"ZelkaVSS\":{\"Header\":{\"ErrorNum\":\"404\"}}}"'
  for ((i = 1; i <= ${E2E_JSON_ERRORS:-1}; i++)); do
    e2e_download_fault "$repeat" "answered by a JSON error ($i)" \
      "\"status\": 200, \"contentType\": \"application/json\", $json" "$E2E_NOT_THE_FILE" json-error
  done
  for ((i = 1; i <= ${E2E_FAULT_ROUNDS:-1}; i++)); do
    e2e_download_fault "$repeat" "answered by an empty video ($i)" \
      '"status": 200, "contentType": "video/mp4", "body": ""' "$E2E_NO_FILE" empty-video
    e2e_download_fault "$repeat" "answered by a 204 ($i)" '"status": 204, "body": ""' "$E2E_NO_FILE"
    e2e_download_fault "$repeat" "answered by a JSON error typed as video ($i)" \
      "\"status\": 200, \"contentType\": \"video/mp4\", $json" "$E2E_NOT_THE_FILE"
    e2e_download_fault "$repeat" "answered by a gzip-encoded JSON error typed as video ($i)" \
      "\"status\": 200, \"contentType\": \"video/mp4\", \"contentEncoding\": \"gzip\", $json" "$E2E_NOT_THE_FILE"
    e2e_download_fault "$repeat" "answered by text typed as video ($i)" \
      '"status": 200, "contentType": "video/mp4", "body": "record not found"' "$E2E_NOT_THE_FILE"
    e2e_download_fault "$repeat" "answered by an untyped HTML page ($i)" \
      '"status": 200, "noContentType": true, "body": "<!DOCTYPE html><html><body>busy</body></html>"' \
      "$E2E_NOT_THE_FILE"
    e2e_download_fault "$repeat" "answered by an untyped HTML page opening with a comment ($i)" \
      '"status": 200, "noContentType": true, "body": "<!-- upstream -->\n<html><body>busy</body></html>"' \
      "$E2E_NOT_THE_FILE"
    e2e_download_fault "$repeat" "answered by an untyped HTML page opening with its head ($i)" \
      '"status": 200, "noContentType": true, "body": "<head><title>502 Bad Gateway</title></head>"' \
      "$E2E_NOT_THE_FILE"
    e2e_download_fault "$repeat" "answered by a PNG picture typed as video ($i)" \
      '"status": 200, "contentType": "video/mp4", "errorPicture": "png"' "$E2E_NOT_THE_FILE"
    e2e_download_fault "$repeat" "broken off before its last chunk ($i)" '"chunkedCut": true' "$E2E_INCOMPLETE" \
      chunked-cut
    e2e_download_fault "$repeat" "cut where only its close ends it ($i)" '"closeDelimitedCut": true' \
      "$E2E_INCOMPLETE"
    e2e_download_fault "$repeat" "gzip-encoded, cut where only its close ends it ($i)" \
      '"contentEncoding": "gzip", "closeDelimitedCut": true' "$E2E_INCOMPLETE"
    e2e_download_fault "$repeat" "with its mdat running to the end, cut where only its close ends it ($i)" \
      '"mdatToTheEnd": true, "closeDelimitedCut": true' "$E2E_INCOMPLETE"
    e2e_download_fault "$repeat" "ended by its close where its mdat starts ($i)" \
      '"closeDelimitedCut": true, "cutBeforeBox": "mdat"' "$E2E_INCOMPLETE"
  done
  e2e_download_cuts "$repeat"
  if [ "${3:-}" = stall ]; then
    # The client waits 60 s for the next byte; the round waits for its end beyond that.
    E2E_PATIENCE=$((E2E_PATIENCE + 90)) e2e_download_fault "$repeat" "that stalls" '"stallAfterBytes": 65536' \
      '下载失败：服务器60秒未发来数据\.' stalled
  fi
}

# REPEAT's rounds of records cut where their own index or size says they go on and sent as
# if whole, of null packets and of a bomb of them (each E2E_FAULT_ROUNDS times).
e2e_download_cuts() {
  local repeat=$1 i
  for ((i = 1; i <= ${E2E_FAULT_ROUNDS:-1}; i++)); do
    e2e_download_fault "$repeat" "cut where its mdat starts, sent with that length ($i)" \
      '"truncated": true, "cutBeforeBox": "mdat"' "$E2E_CUT_SHORT"
    e2e_download_fault "$repeat" "cut where its mdat starts, sent in chunks to the last ($i)" \
      '"truncated": true, "cutBeforeBox": "mdat", "chunked": true' "$E2E_CUT_SHORT"
    e2e_download_fault "$repeat" "an FLV cut where a tag ends, sent with that length ($i)" \
      '"media": "record.flv", "truncated": true, "cutAfterTags": 3' "$E2E_CUT_SHORT"
    e2e_download_fault "$repeat" "with its movie box last, of size 0, cut after its video track by the close ($i)" \
      '"media": "record-movie-last.mp4", "lastBoxToTheEnd": "moov", "truncated": true, "cutBeforeTrack": 2, "closeDelimited": true' \
      "$E2E_CUT_SHORT"
    e2e_download_fault "$repeat" "an FLV whose keyframe index passes 64 KB, cut where a tag ends, sent with that length ($i)" \
      '"media": "record-keyframes.flv", "truncated": true, "cutAfterTags": 1000' "$E2E_CUT_SHORT"
    e2e_download_fault "$repeat" "fragmented, cut after 5 of its 10 fragments by the close ($i)" \
      '"media": "record-fragmented.mp4", "truncated": true, "cutBeforeBox": "moof", "boxNth": 6, "closeDelimited": true' \
      "$E2E_CUT_SHORT"
    e2e_download_fault "$repeat" "cut before the 5th fragment its segment index lists, sent with that length ($i)" \
      '"media": "record-segments.mp4", "truncated": true, "cutBeforeBox": "moof", "boxNth": 5' "$E2E_CUT_SHORT"
    e2e_download_fault "$repeat" "answered by MPEG-TS null packets ($i)" '"nullPackets": 50' "$E2E_NOT_THE_FILE"
    e2e_download_fault "$repeat" "answered by a TS whose video packet carries 0xFF ($i)" '"tsRecord": 14, "tsWithoutPicture": true' \
      "$E2E_NOT_THE_FILE"
    e2e_download_fault "$repeat" "answered by a gzip bomb of null packets ($i)" '"nullPackets": 2, "gzipNullPackets": 1073741824' \
      "$E2E_NOT_THE_FILE"
  done
}
