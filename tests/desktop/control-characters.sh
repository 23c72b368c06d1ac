# Sourced by session.sh, whose pass, fail, wait_for and pids it uses: data files with
# terminal control characters in them. The page's console messages about them reach
# standard error, which holds no control character then but the line feed and the tab:
# the others stand there in their visible form.

# Starts the program in FOLDER, waits for TEXT (fixed, in the visible form) on its
# standard error and checks the bytes there.
#   control_characters_check WHAT FOLDER TEXT
control_characters_check() {
  local what=$1 folder=$2 text=$3 program
  (cd "$folder" && exec ./tovrik >"$folder.out" 2>"$folder.err") &
  program=$!
  pids+=("$program")
  if wait_for 1200 grep -qF -- "$text" "$folder.err"; then
    # Every byte below 0x20 but LF and TAB, DEL, and the C1 controls in UTF-8.
    if ! LC_ALL=C grep -qaP '[\x00-\x08\x0B-\x1F\x7F]|\xC2[\x80-\x9F]' "$folder.err"; then
      pass "$what: the console message is on standard error, its control characters visible"
    else
      fail "$what: standard error holds control characters: $(LC_ALL=C grep -naP '[\x00-\x08\x0B-\x1F\x7F]|\xC2[\x80-\x9F]' "$folder.err" | head -c 300 | od -c | head -8)"
    fi
  else
    fail "$what: no console message holding '$text' on standard error: $(grep -v -i dbus "$folder.err" | tail -c 300 | od -c | head -8)"
  fi
  kill "$program" 2>/dev/null
  wait "$program" 2>/dev/null
}

# A settings line that sets a terminal's title and colours and clears its screen.
mkdir -p "$work/controls-settings/data"
cp "$build/tovrik" "$work/controls-settings/"
printf '[game]\n\033]0;OWNED\007\033[31m\302\2332JRED=1\n' >"$work/controls-settings/data/setting.ini"
control_characters_check "a setting.ini line with control characters" "$work/controls-settings" \
  'game.\u001b]0;owned\u0007\u001b[31m\u009b2jred'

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
  'lessons[0].reading: 読みで扱えない文字です: \u001b'
