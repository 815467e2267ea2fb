#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers)
# and runs one of them: scripts/fuzz.sh [target] [seconds] [libFuzzer options...]. New
# corpus entries go to fuzz/corpus/<target>; scripts/fuzz.sh merge <target> shrinks that
# corpus to the entries that add coverage.
# Targets: receive, peers, inifile, telnet, icmp, qvx, replies, tagdata, usb, answers.
set -euo pipefail
cd "$(dirname "$0")/.."
merge=0
if [ "${1:-}" = merge ]; then
  merge=1
  shift
fi
target=${1:-receive}
seconds=${2:-60}
shift $(( $# > 2 ? 2 : $# ))
bash scripts/setup.sh
for p in clang libclang-rt-14-dev; do
  dpkg -s "$p" >/dev/null 2>&1 || { DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$p"; }
done
cmake -S . -B fuzz-build -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV5_FUZZ=ON >/dev/null
cmake --build fuzz-build --target "$target"
mkdir -p "fuzz/corpus/$target" fuzz-build/artifacts
# The targets with dialogs need no display. A small quarantine keeps the memory of long
# runs flat. Qt fills caches during an input, which the leak check after each input would
# take for leaks: check a corpus for leaks with "-runs=0 -detect_leaks=1" instead.
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp}
if [ "$merge" = 1 ]; then
  old=fuzz-build/merge-$target
  rm -rf "$old" && mv "fuzz/corpus/$target" "$old" && mkdir -p "fuzz/corpus/$target"
  exec fuzz-build/fuzz/"$target" -merge=1 -max_len=4096 -detect_leaks=0 -close_fd_mask=1 "fuzz/corpus/$target" "$old"
fi
exec fuzz-build/fuzz/"$target" -max_total_time="$seconds" -artifact_prefix=fuzz-build/artifacts/ \
  -max_len=4096 -detect_leaks=0 -close_fd_mask=1 -print_final_stats=1 "$@" "fuzz/corpus/$target"
