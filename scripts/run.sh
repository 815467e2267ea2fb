#!/usr/bin/env bash
# Sets up, builds, starts a simulated device and then the program.
#
#   bash scripts/run.sh                  the reader over TCP: it connects to the program's
#                                        TCP server port 3335, as the reader's network board does
#   bash scripts/run.sh --pty            the reader over a pseudo-terminal: the program starts
#                                        on its serial link, the terminal mapped as COM1
#   bash scripts/run.sh --device gate    the people-counting gate instead of the reader
#   bash scripts/run.sh --board          the reader behind its network board: the board's
#                                        telnet console on 127.0.0.1:23, the reader listening
#                                        on 127.0.0.1:10777 and connecting to port 3335, for
#                                        "ネットワークボードの設定値..."
#
# Other arguments go to the reader simulator (see tools/qv5sim/README.md). Without tag
# options the reader holds one tag, so that the first Inventory (one slot) and
# ReadSingleBlock succeed; more tags: --tags-file tools/qv5sim/example-tags.txt
#
# When the simulator refuses its arguments or cannot start, this script stops with its
# message and does not start the program. With QV5_BUILD_DIR set it uses that existing
# build as it is, without set-up and build.
set -euo pipefail
cd "$(dirname "$0")/.."

pty=0
board=0
device=reader
sim_args=()
previous=
for arg in "$@"; do
  case "$arg" in
    --pty) pty=1 ;;
    --board) board=1 ;;
    *) sim_args+=("$arg") ;;
  esac
  case "$previous" in --device) device=$arg ;; esac
  case "$arg" in --device=*) device=${arg#--device=} ;; esac
  previous=$arg
done
case " ${sim_args[*]-} " in
  *" --tag "* | *" --tags-file "* | *" --no-tags "* | *" --device "* | *" --device="*) ;;
  *) sim_args+=(--tag "uid=E004010012345671,blocks=28,size=4,text=HELLO QV5") ;;
esac

build=${QV5_BUILD_DIR:-}
[ -n "$build" ] || bash scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "No display: the program is a desktop application and needs a graphical session" >&2
  echo "(DISPLAY or WAYLAND_DISPLAY is not set). Run this command from a desktop, or use" >&2
  echo "'xvfb-run bash scripts/run.sh' (package xvfb) to run it on a virtual display." >&2
  exit 1
fi
if [ -z "$build" ]; then
  build=build
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$(nproc)" --target qv5monitor qv5sim
fi

pids=()
sim_out=/tmp/qv5-sim-$$.out
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -f "$sim_out"' EXIT
sim=$build/tools/qv5sim/qv5sim
ini=$build/src/main/qv5monitor.ini

# Starts the simulator with the given arguments and waits until its output shows the line
# ready (a grep pattern); its output also goes to the terminal, its messages go there alone.
# Fails when it ends first (it refused its arguments or could not open what it needs) or does
# not come up.
start_sim() {
  local ready=$1
  shift
  : >"$sim_out"
  "$sim" "$@" > >(tee -a "$sim_out") &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 100); do
    grep -q -- "$ready" "$sim_out" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q -- "$ready" "$sim_out" && return 0
  if kill -0 "$pid" 2>/dev/null; then
    echo "The simulated device did not come up within 10 s; the program is not started." >&2
  else
    echo "The simulated device did not start (its message is above); the program is not started." >&2
  fi
  return 1
}

# COM1 of the program is the pseudo-terminal's link, in section [SerialPorts] of its INI file.
map_com1() {
  local device=$1
  touch "$ini"
  if grep -q '^\[SerialPorts\]' "$ini"; then
    sed -i '/^\[SerialPorts\]/,/^\[/{/^COM1=/d}' "$ini"
    sed -i "/^\[SerialPorts\]/a COM1=$device" "$ini"
  else
    printf '\n[SerialPorts]\nCOM1=%s\n' "$device" >>"$ini"
  fi
}

# The simulated reader scans on its own (operating mode 01) so tags show up in the grid.
if [ "$pty" = 1 ] && [ "$board" = 1 ]; then
  echo "--board is the network board on TCP/IP; it does not go with --pty" >&2
  exit 2
fi
if [ "$board" = 1 ]; then
  # As a real board: the console on 23 and the reader's port 10777 at one address; with its
  # automatic connection on, the board also connects the reader to the program's port 3335.
  if ! start_sim 'reader listening' --device board --host 127.0.0.1 --port 23 --reader-port 10777 \
    --connect-port 3335 --retry-ms 500 --mode 01 "${sim_args[@]}"; then
    echo "(The simulated board listens on 127.0.0.1:23 and :10777: port 23 needs root or" >&2
    echo "'sysctl net.ipv4.ip_unprivileged_port_start=23'; 10777 must be free.)" >&2
    exit 1
  fi
  program_args=()
  echo "Confirm the TCP/IP settings with 接続 (server mode, port 3335): the board connects the reader."
  echo "After F5, 設定 > ネットワークボードの設定値...: give 127.0.0.1 in the LAN dialog (client, port 10777), 設定;"
  echo "the board's console answers on 127.0.0.1:23 (password ZUQ)."
elif [ "$pty" = 1 ]; then
  link=/tmp/qv5-$device-$$
  start_sim "link $link" --transport pty --pty-link "$link" --mode 01 "${sim_args[@]}" || exit 1
  map_com1 "$link"
  program_args=(--link com)
  echo "The simulated $device is on a pseudo-terminal mapped as COM1:"
  echo "choose COM1 and 19.2kbps in the serial port dialog, then Open."
else
  start_sim 'connecting to' --transport client --port 3335 --retry-ms 500 --mode 01 "${sim_args[@]}" || exit 1
  program_args=()
  echo "The simulated $device connects to the program's TCP server port 3335:"
  echo "confirm the TCP/IP settings with 接続 (server mode, port 3335)."
fi
if [ "$board" = 1 ] || [ "$device" = reader ]; then
  echo "The reader starts in automatic scan: press F5 (or the first mode button) for command mode,"
  echo "which enables the command menus."
elif [ "$device" = gate ]; then
  echo "The gate's menu ゲート用コマンド shows with fGateCmd=1 in section [Option] of"
  echo "$ini (edit it with the program closed; the program writes"
  echo "that file when it is closed, so it exists after the first run). Its items are enabled"
  echo "in command mode: press F5 (or the first mode button), which the gate acknowledges."
  echo "Its counts change only when it pushes them: add --push-ms 1000 to count one person a second."
fi
"$build/src/main/qv5monitor" "${program_args[@]}"
