# Says where a program that should have shown its window is instead, for a failure text:
#   stuck_report PID FILE   writes the threads' backtraces to FILE and prints the state of
#                           the process and the first frames of its main thread.
# gdb is given a minute; a program that is gone is said to be gone.
stuck_report() {
  local pid=$1 file=$2
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the program has ended"
    return
  fi
  timeout 60 gdb -p "$pid" -batch -ex 'thread apply all bt 12' >"$file" 2>&1
  local main
  main=$(awk '/^Thread 1 /{on=1; next} on && /^#/{printf "%s; ", $0; n++} on && (n >= 4 || /^$/){exit}' "$file" |
    sed -E 's/0x[0-9a-f]+ in //g' | tr -s ' ' | cut -c 1-400)
  echo "state $(ps -o stat=,wchan= -p "$pid" | tr -s ' '), $(ls /proc/"$pid"/task 2>/dev/null | wc -l) threads, main thread: ${main:-unknown} (all threads in $file)"
}
