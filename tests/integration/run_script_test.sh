#!/usr/bin/env bash
# scripts/run.sh starts the program only once the simulated device is up: when the simulator
# refuses its arguments, the script stops with the simulator's message, for every device it
# runs. Uses the built simulator and, in place of the program, a stand-in that notes its start.
#   run_script_test.sh <source dir> <build dir>
set -uo pipefail
src=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/tools/qv5sim" "$tmp/src/main"
ln -s "$build/tools/qv5sim/qv5sim" "$tmp/tools/qv5sim/qv5sim"
printf '#!/bin/sh\necho "started $*" >"%s/started"\n' "$tmp" >"$tmp/src/main/qv5monitor"
chmod +x "$tmp/src/main/qv5monitor"

failures=0
fail() {
  echo "FAIL: $*"
  sed 's/^/  | /' "$tmp/err"
  failures=$((failures + 1))
}

# Runs the script on the stand-in build; its status in $status.
run() {
  rm -f "$tmp/started"
  QV5_BUILD_DIR=$tmp QT_QPA_PLATFORM=offscreen timeout 60 bash "$src/scripts/run.sh" "$@" >"$tmp/out" 2>"$tmp/err"
  status=$?
}

bad_tag='uid=...,data=93FA967B'
for device in '' --pty '--device gate' --board; do
  # shellcheck disable=SC2086 # the device choice is one or two words
  run $device --tag "$bad_tag"
  [ "$status" -ne 0 ] || fail "[$device] run.sh ended with 0 after the simulator refused its tag"
  [ "$status" -ne 124 ] || fail "[$device] run.sh did not end"
  grep -q 'a UID is 16 hex digits' "$tmp/err" || fail "[$device] the simulator's message is not shown"
  grep -q 'did not start' "$tmp/err" || fail "[$device] run.sh does not say that it stops"
  [ ! -e "$tmp/started" ] || fail "[$device] the program was started"
done

# A tag as the README gives it: the program starts (the board needs port 23, so it is left out).
good_tag='uid=E004010012345678,data=93FA967B'
for device in '' --pty '--device gate'; do
  # shellcheck disable=SC2086
  run $device --tag "$good_tag"
  [ "$status" -eq 0 ] || fail "[$device] run.sh ended with $status"
  [ -e "$tmp/started" ] || fail "[$device] the program was not started"
done

# The script's own words (the simulator's lines start with "qv5sim:") name the device that
# was started and no other; the gate's also tell how its menu shows.
said() { grep -v '^qv5sim:' "$tmp/out"; }
for case in 'reader|' 'reader|--pty' 'gate|--device gate' 'gate|--pty --device gate'; do
  device=${case%%|*}
  args=${case#*|}
  other=gate
  [ "$device" = gate ] && other=reader
  # shellcheck disable=SC2086
  run $args --tag "$good_tag"
  [ "$status" -eq 0 ] || fail "[$args] run.sh ended with $status"
  said | grep -qi "$device" || fail "[$args] the start text does not name the $device"
  ! said | grep -qi "$other" || fail "[$args] the start text speaks of the $other: $(said | grep -i "$other")"
  [ "$device" = reader ] || said | grep -q 'fGateCmd=1' || fail "[$args] the start text does not tell how the gate menu shows"
done

[ "$failures" -eq 0 ] && echo "PASS"
exit $((failures > 0))
