# Sourced by session.sh, whose pass, fail, wait_for and pids it uses: data files with
# terminal control characters in them. The page's console messages about them reach
# standard error, which holds no control character then but the line feed and the tab:
# the others stand there in their visible form.

# Starts the program in FOLDER, waits for its console message, which holds MARK, on its
# standard error and checks the bytes there; the message ends in VISIBLE, the visible
# form of its control characters.
#   control_characters_check WHAT FOLDER MARK VISIBLE
control_characters_check() {
  local what=$1 folder=$2 mark=$3 visible=$4 program
  # Every byte below 0x20 but LF and TAB, DEL, and the C1 controls in UTF-8.
  local controls='[\x00-\x08\x0B-\x1F\x7F]|\xC2[\x80-\x9F]'
  (cd "$folder" && exec ./tovrik >"$folder.out" 2>"$folder.err") &
  program=$!
  pids+=("$program")
  if ! wait_for 1200 grep -qF -- "$mark" "$folder.err"; then
    fail "$what: no console message holding '$mark' on standard error: $(grep -v -i dbus "$folder.err" | tail -c 300)"
  elif LC_ALL=C grep -qaP "$controls" "$folder.err"; then
    fail "$what: standard error holds control characters: $(LC_ALL=C grep -naP "$controls" "$folder.err" | head -c 300 | od -c | head -8)"
  elif ! wait_for 50 grep -qF -- "$mark$visible" "$folder.err"; then
    fail "$what: the console message does not end in '$visible': $(grep -F -- "$mark" "$folder.err" | head -c 300)"
  else
    pass "$what: the console message is on standard error, its control characters visible"
  fi
  kill "$program" 2>/dev/null
  wait "$program" 2>/dev/null
}

# A settings line that sets a terminal's title and colours and clears its screen.
mkdir -p "$work/controls-settings/data"
cp "$build/tovrik" "$work/controls-settings/"
printf '[game]\n\033]0;OWNED\007\033[31m\302\2332JRED=1\n' >"$work/controls-settings/data/setting.ini"
control_characters_check "a setting.ini line with control characters" "$work/controls-settings" \
  'setting.ini 2行目: 未対応の項目です: game.' '\u001b]0;owned\u0007\u001b[31m\u009b2jred'

# A course whose reading holds ESC, written as a JSON escape.
mkdir -p "$work/controls-course/data"
cp "$build/tovrik" "$work/controls-course/"
cat >"$work/controls-course/data/list_type.json" <<'EOF'
{"schemaVersion": 1, "id": "controls", "version": "1.0.0", "title": "controls",
 "timer": {"limitSeconds": 15, "mode": "normal", "answerBonusSeconds": 5},
 "allowRetry": true, "random": false,
 "lessons": [{"id": "001", "target": "かき", "reading": "か\u001b[2Jき"}]}
EOF
control_characters_check "a course reading with ESC" "$work/controls-course" \
  'lessons[0].reading: 読みで扱えない文字です: ' '\u001b'
