#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers)
# and runs one of them: scripts/fuzz.sh [target] [seconds]. New corpus entries go to
# fuzz/corpus/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-receive}
seconds=${2:-60}
bash scripts/setup.sh
for p in clang libclang-rt-14-dev; do
  dpkg -s "$p" >/dev/null 2>&1 || { DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$p"; }
done
cmake -S . -B fuzz-build -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV5_FUZZ=ON >/dev/null
cmake --build fuzz-build --target "$target"
mkdir -p "fuzz/corpus/$target" fuzz-build/artifacts
exec fuzz-build/fuzz/"$target" -max_total_time="$seconds" -artifact_prefix=fuzz-build/artifacts/ \
  -max_len=4096 "fuzz/corpus/$target"
