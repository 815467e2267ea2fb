#!/usr/bin/env bash
# Runs the flood, receive, tag-table and round-trip benchmarks side by side, each RUNS
# times (default 3), and prints the median of each figure with its goal.
# Usage: bench/run_all.sh [build dir, default build-rel] [runs]
set -euo pipefail

build=${1:-build-rel}
runs=${2:-3}
bin="$build/bench"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for ((i = 1; i <= runs; i++)); do
    QT_QPA_PLATFORM=offscreen "$bin/flood_bench" >"$out/flood.$i" 2>/dev/null
    "$bin/receive_bench" >"$out/receive.$i"
    "$bin/tagtable_bench" >"$out/tagtable.$i"
    "$bin/roundtrip_bench" >"$out/roundtrip.$i" 2>/dev/null
done

# Median of the numbers on standard input.
median() { sort -g | awk '{v[NR] = $1} END {print NR ? v[int((NR + 1) / 2)] : "-"}'; }

# The number after the word pattern on the lines that match select, from every run of bench.
figure() { # bench select word-pattern
    cat "$out/$1".* | awk -v sel="$2" -v pat="$3" '$0 ~ sel {
        for (i = 1; i < NF; i++) if ($i ~ pat) { print $(i + 1); break } }' | median
}
# Runs of the flood whose frames were all handled.
handled() { # page and rate pattern
    grep -hE "^$1 frames/s" "$out"/flood.* | awk '{ if ($(NF - 10) == $(NF - 8)) n++ } END {print n + 0}'
}

printf '%d runs each, medians (machine: %s cores, load %s)\n\n' "$runs" "$(nproc)" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '| %-44s | %-12s | %-16s |\n' measure median goal
printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "$(printf -- '-%.0s' {1..14})" "$(printf -- '-%.0s' {1..18})"
row() { printf '| %-44s | %-12s | %-16s |\n' "$1" "$2" "$3"; }
for page in log grid; do
    row "flood, $page page, idle connected: CPU %" "$(figure flood "^$page page +idle" '^CPU$')" "0.3 or less"
    for rate in 100:1 1000:3 10000:12; do
        r=${rate%%:*}
        row "flood, $page page, $r frames/s: CPU %" "$(figure flood "^$page page +$r frames/s" '^CPU$')" "${rate#*:} or less"
        row "flood, $page page, $r frames/s: runs all handled" "$(handled "$page page +$r") of $runs" "all"
    done
    row "flood, $page page, 10000 frames/s: latency p50 us" "$(figure flood "^$page page +10000 frames/s" '^p50$')" "-"
done
row "receive pass, RX logging off: floor / pass" "$(figure receive 'logging off' '^=$')" "within 4"
row "receive pass, RX logging on: floor / pass" "$(figure receive 'logging on' '^=$')" "within 10"
row "repeat frame, last / first of 100,000 tags" "$(figure tagtable '^ *100000 tags' '^\\(ratio$' | tr -d ')')" "within 1.5"
row "fill 100,000 tags: us per tag" "$(cat "$out"/tagtable.* | sed -n 's/^ *100000 tags: fill [0-9.]* s (\([0-9.]*\) us.*/\1/p' | median)" "flat in N"
row "fill 10,000 tags: us per tag" "$(cat "$out"/tagtable.* | sed -n 's/^ *10000 tags: fill [0-9.]* s (\([0-9.]*\) us.*/\1/p' | median)" "flat in N"
row "round trip p50 / two-process echo p50" "$(figure roundtrip '^ratio p50' '^p50:$')" "within 1.3"
