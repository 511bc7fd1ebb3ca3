#!/usr/bin/env bash
# full-text-search-timing.sh [--bin DIR] [--entries N] [--runs R] [--term WORD] [--with-program]
#
# Times hvdb search on a large catalogue (default 100 000 entries, made once in
# DIR/fulltext-N/) against grep over the same text: the title and body of every entry of the
# four catalogues, exported to one file, one entry a line. Both are timed as whole processes,
# R runs each (default 7), alternating:
#   hvdb search FILE TERM --content     vs.   grep -c -i -w -F TERM bodies.txt
# and prints the median of both, the median of the per-run ratios and the title-mode median.
# TERM defaults to the body word (5 letters or more) found in the share of entries nearest 5 %.
# --with-program runs the program's scripted walk with HV_TOUR_TIMING=1 and the same term on
# a virtual display and prints its full-text lines (it walks the other timings too).
# Uses the release build by default (build/release/bin; configure one with
# -DCMAKE_BUILD_TYPE=Release).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/release/bin
entries=100000
runs=7
term=
with_program=0
while [ $# -gt 0 ]; do
  case $1 in
    --bin) bin=$(realpath "$2"); shift 2 ;;
    --entries) entries=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --term) term=$2; shift 2 ;;
    --with-program) with_program=1; shift ;;
    *) echo "usage: $0 [--bin DIR] [--entries N] [--runs R] [--term WORD] [--with-program]" >&2
       exit 2 ;;
  esac
done
hvdb=$bin/hvdb
[ -x "$hvdb" ] || { echo "no hvdb in $bin" >&2; exit 1; }
work=$bin/fulltext-$entries
mkdir -p "$work"
db=$work/hintvault.edb
if [ ! -s "$db" ]; then
  echo "making a catalogue of $entries entries ..."
  "$hvdb" create-catalogue "$db" --entries "$entries" > /dev/null
fi
bodies=$work/bodies.txt
if [ ! -s "$bodies" ]; then
  for t in cheat walk konsole own; do "$hvdb" export "$db" "$t" --csv -; done |
    python3 -c '
import csv, sys
for row in csv.DictReader(sys.stdin):
    if row.get("Titel") == "Titel": continue  # the next table'"'"'s header
    line = (row.get("Titel") or "") + " " + (row.get("Text") or "")
    sys.stdout.write(line.replace("\r", " ").replace("\n", " ") + "\n")
' > "$bodies"
fi
if [ -z "$term" ]; then
  term=$(python3 -c '
import re, sys, collections
lines = open(sys.argv[1], encoding="utf-8", errors="replace").read().splitlines()
df = collections.Counter()
for line in lines:
    df.update(set(w.lower() for w in re.findall(r"[A-Za-z]{5,}", line)))
target = 0.05 * len(lines)
print(min(df, key=lambda w: abs(df[w] - target)))
' "$bodies")
fi
echo "catalogue $db ($entries entries), $(wc -l < "$bodies") entries in $bodies, term '$term'"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

now() { date +%s%N; }
hv=(); gr=(); ratio=(); title=()
for ((i = 0; i < runs; i++)); do
  t0=$(now); "$hvdb" search "$db" "$term" --content > "$work/hits.txt"; t1=$(now)
  LC_ALL=C grep -c -i -w -F -- "$term" "$bodies" > "$work/grep.txt" || true; t2=$(now)
  "$hvdb" search "$db" "$term" > /dev/null; t3=$(now)
  hv+=($(( (t1 - t0) / 1000 ))); gr+=($(( (t2 - t1) / 1000 ))); title+=($(( (t3 - t2) / 1000 )))
  ratio+=("$(awk -v a=$((t1 - t0)) -v b=$((t2 - t1)) 'BEGIN { printf "%.2f", a / b }')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f ms", us / 1000 }'; }
echo "hvdb search --content: median $(ms "$(median "${hv[@]}")") ($(tail -1 "$work/hits.txt"))"
echo "grep -c -i -w -F:      median $(ms "$(median "${gr[@]}")") ($(cat "$work/grep.txt") lines)"
echo "ratio hvdb / grep:     median $(median "${ratio[@]}") (runs: ${ratio[*]})"
echo "hvdb search (title):   median $(ms "$(median "${title[@]}")")"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "$with_program" = 1 ]; then
  [ -x "$bin/hintvault" ] || { echo "no hintvault in $bin" >&2; exit 1; }
  cp -f "$bin/hintvault" "$work/hintvault"
  runtime=$(mktemp -d); chmod 700 "$runtime"
  trap 'rm -rf "$runtime"' EXIT
  XDG_RUNTIME_DIR=$runtime HV_REPORT_EVENTS=1 HV_SPLASH_WAIT_MS=0 HV_TOUR_TIMING=1 \
  HV_TOUR_SEARCH_TERM=$term HV_INSTANCE_KEY=hv-fulltext-$$ \
    timeout 600 xvfb-run -a -s "-screen 0 1280x800x24" "$work/hintvault" 2>&1 |
    grep -E '^timing: full-text' || true
fi
