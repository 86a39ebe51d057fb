# End-to-end steps of downloads, for the scripts that download (source it after
# e2e-driver.sh):
#
#   e2e_note_opened             before the client starts: a stand-in for the desktop's
#                               opener (xdg-open, which Qt.openUrlExternally runs) that notes
#                               each address it is given; e2e_opened_count says how many
#   e2e_download_faults REPEAT BREAK_OFFS
#                               a repeated download that does not bring the record, each
#                               run and judged by the script's function REPEAT (WHAT FAULT
#                               [SCREENSHOT]): broken off half-way BREAK_OFFS times (or
#                               E2E_BREAK_OFFS), answered by an error document with status
#                               200 once (or E2E_JSON_ERRORS)

e2e_note_opened() {
  mkdir -p "$E2E_DIR/opener"
  printf '#!/bin/sh\necho "$1" >>"%s"\n' "$E2E_DIR/opened" >"$E2E_DIR/opener/xdg-open"
  chmod +x "$E2E_DIR/opener/xdg-open"
  : >"$E2E_DIR/opened"
  export PATH="$E2E_DIR/opener:$PATH"
}

e2e_opened_count() {
  wc -l <"$E2E_DIR/opened"
}

e2e_download_faults() {
  local repeat=$1 i
  "$repeat" "broken off" '"closeMidBody": true' broken-off
  for ((i = 2; i <= ${E2E_BREAK_OFFS:-$2}; i++)); do
    "$repeat" "broken off ($i)" '"closeMidBody": true'
  done
  for ((i = 1; i <= ${E2E_JSON_ERRORS:-1}; i++)); do
    "$repeat" "answered by a JSON error ($i)" \
      '"status": 200, "contentType": "application/json", "body": "{\"ZelkaVSS\":{\"Header\":{\"ErrorNum\":\"404\"}}}"' json-error
  done
}
