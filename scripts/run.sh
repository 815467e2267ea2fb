#!/usr/bin/env bash
# Sets up, builds, starts the reader simulator as the reader's network board (it connects
# to the program's TCP server port 3335) and starts the program. Arguments go to the
# simulator; without any it holds one tag, so that the first Inventory (one slot) and
# ReadSingleBlock succeed. More tags: bash scripts/run.sh --tags-file tools/qv5sim/example-tags.txt
# The gate device instead of the reader: bash scripts/run.sh --device gate (see tools/qv5sim/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "No display: the program is a desktop application and needs a graphical session" >&2
  echo "(DISPLAY or WAYLAND_DISPLAY is not set). Run this command from a desktop, or use" >&2
  echo "'xvfb-run bash scripts/run.sh' (package xvfb) to run it on a virtual display." >&2
  exit 1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target qv5monitor qv5sim
# The simulated reader scans on its own (operating mode 01) so tags show up in the grid.
tags=("$@")
[ ${#tags[@]} -gt 0 ] || tags=(--tag "uid=E004010012345671,blocks=28,size=4,text=HELLO QV5")
build/tools/qv5sim/qv5sim --transport client --port 3335 --retry-ms 500 --mode 01 "${tags[@]}" &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
echo "Confirm the TCP/IP settings with 接続 (server mode, port 3335) to connect to the simulated reader."
echo "The reader starts in automatic scan: press F5 (or the first mode button) for command mode,"
echo "which enables the command menus."
build/src/main/qv5monitor
