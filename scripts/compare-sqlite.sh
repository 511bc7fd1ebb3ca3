#!/usr/bin/env bash
# compare-sqlite.sh [--bin DIR] [--entries N] [--runs R] [--keep]
#
# One-shot statements of hvdb against the sqlite3 shell on the same rows. Makes a catalogue
# of N entries (default 100 000) once in DIR/compare-N/ with `hvdb create-catalogue` (its CPU
# time and peak memory are printed), exports the tables cheat and own with `hvdb export --csv`
# into an SQLite file with an index on titel, then runs every statement below as a whole
# process, R times each (default 5), ours and SQLite's in turn, and prints per statement the
# medians of CPU time (user + system) and peak memory (/usr/bin/time) and their ratios.
# The insert runs last on copies of both files (made once), so the other statements always
# read the same rows. --keep keeps the copies.
# Uses the release build by default (build/release/bin; the bench preset works as well:
# --bin build/bench/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/release/bin
entries=100000
runs=5
keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --bin) bin=$(realpath "$2"); shift 2 ;;
    --entries) entries=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--bin DIR] [--entries N] [--runs R] [--keep]" >&2; exit 2 ;;
  esac
done
hvdb=$bin/hvdb
[ -x "$hvdb" ] || { echo "no hvdb in $bin" >&2; exit 1; }
command -v sqlite3 > /dev/null || { echo "no sqlite3 shell (apt-get install sqlite3)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "no /usr/bin/time (apt-get install time)" >&2; exit 1; }
work=$bin/compare-$entries
mkdir -p "$work"
db=$work/hintvault.edb
lite=$work/hintvault.sqlite
password=bluetopaz

cpu_of() { awk '{ printf "%.2f", $1 + $2 }' "$1"; }
mem_of() { awk '{ print $3 }' "$1"; }

if [ ! -s "$db" ]; then
  echo "making a catalogue of $entries entries ..."
  /usr/bin/time -f "%U %S %M" -o "$work/create.time" \
    "$hvdb" create-catalogue "$db" --entries "$entries" --force > /dev/null
  rm -f "$lite"
fi
if [ -s "$work/create.time" ]; then
  echo "hvdb create-catalogue --entries $entries: $(cpu_of "$work/create.time") s CPU," \
    "$(( $(mem_of "$work/create.time") / 1024 )) MB peak"
fi
if [ ! -s "$lite" ]; then
  echo "exporting to SQLite ..."
  rm -f "$lite.tmp"
  for t in cheat own; do
    "$hvdb" export "$db" "$t" --csv "$work/$t.csv" > /dev/null
    sqlite3 "$lite.tmp" ".import --csv $work/$t.csv $t"
  done
  sqlite3 "$lite.tmp" "create index cheat_titel on cheat(titel); create index own_titel on own(titel); analyze;"
  rm -f "$work"/*.csv
  mv "$lite.tmp" "$lite"
fi
echo "catalogue $db, SQLite copy $lite; $runs runs each, medians; load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# statement_row SQL OURS LITE: times one statement on both sides, R runs alternating. CPU time
# (user + system, microseconds) comes from wait4 of the process itself; /usr/bin/time prints it
# only to 10 ms, so it gives the peak memory (%M) in runs of its own.
statement_row() {
  python3 - "$1" "$2" "$3" "$runs" "$hvdb" "$password" "$work" <<'PY'
import os, statistics, subprocess, sys
sql, ours_db, lite_db, runs, hvdb, password, work = sys.argv[1:]
sides = {"ours": [hvdb, "sql", ours_db, sql, "--password", password],
         "lite": ["sqlite3", lite_db, sql]}
cpu = {k: [] for k in sides}
mem = {k: [] for k in sides}
out = {}
for _ in range(int(runs)):
    for side, cmd in sides.items():
        with open(os.path.join(work, side + ".out"), "wb") as f:
            p = subprocess.Popen(cmd, stdout=f)
            _, status, usage = os.wait4(p.pid, 0)
        if status != 0:
            sys.exit(f"{side} failed: {cmd}")
        cpu[side].append(usage.ru_utime + usage.ru_stime)
        timing = os.path.join(work, "t")
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", timing] + cmd,
                       stdout=subprocess.DEVNULL, check=True)
        mem[side].append(int(open(timing).read().split()[-1]))
for side in sides:
    out[side] = open(os.path.join(work, side + ".out"), "rb").read().decode("utf-8", "replace")
oc, lc = statistics.median(cpu["ours"]), statistics.median(cpu["lite"])
om, lm = statistics.median(mem["ours"]), statistics.median(mem["lite"])
rows = (out["ours"].strip().splitlines() or [""])[-1]
print(f"{sql:<76} {oc * 1000:7.1f} / {lc * 1000:5.1f} ms {oc / lc:5.1f}x"
      f"  {om / 1024:5.0f} / {lm / 1024:3.0f} MB {om / lm:5.1f}x  ({rows})")
PY
}

printf "%-76s %25s  %19s\n" "statement" "CPU ours / SQLite" "peak memory"
for sql in \
  "select count(*) from cheat" \
  "select titel from cheat where titel = 'zzz'" \
  "select titel from cheat where titel like 'Dai%'" \
  "select titel from cheat where upper(titel) like upper('%zzqq%')" \
  "select * from cheat where upper(titel) like upper('%age%') order by titel" \
  "select titel from cheat order by titel"; do
  statement_row "$sql" "$db" "$lite"
done
cp "$db" "$work/insert.edb"
cp "$lite" "$work/insert.sqlite"
statement_row "insert into own (Titel, Text) values ('x','y')" "$work/insert.edb" "$work/insert.sqlite"
[ "$keep" = 1 ] || rm -f "$work/insert.edb" "$work/insert.sqlite"
rm -f "$work/t" "$work/ours.out" "$work/lite.out"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
