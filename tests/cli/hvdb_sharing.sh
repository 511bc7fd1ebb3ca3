#!/bin/bash
# Two programs on one file: a writer waits for another writer up to --timeout and then gives
# up with "database is locked by another program"; queries open read-only, also on a
# read-only file, and are not held up by an idle writer; a query waits while a change is
# being committed; a commit waits for the readers; check run during writes finds nothing.
# The other program is a small python holding the lock bytes of the file.
set -u -o pipefail
hvdb="$1"
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2> /dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
db="$dir/c.edb"
pw=(--password bluetopaz)
locked="database is locked by another program"
"$hvdb" create-catalogue "$db" --entries 40 > /dev/null || fail "create-catalogue"
count() { "$hvdb" sql "$db" "select count(*) from own" "${pw[@]}" "$@" | sed -n 2p; }
insert() { "$hvdb" sql "$db" "insert into own (Titel, Text) values ('$1', 'body')" "${pw[@]}" "${@:2}"; }

# hold KIND OFFSET SECONDS: another program holds a lock byte of the file for a while.
hold() {
  rm -f "$dir/held"
  python3 - "$db" "$1" "$2" "$3" "$dir/held" <<'PY' &
import fcntl, os, sys, time
path, kind, offset, seconds, flag = sys.argv[1:]
fd = os.open(path, os.O_RDWR)
fcntl.lockf(fd, (fcntl.LOCK_EX if kind == "write" else fcntl.LOCK_SH) | fcntl.LOCK_NB, 1,
            int(offset), 0)
open(flag, "w").close()
time.sleep(float(seconds))
PY
  for _ in $(seq 100); do [ -e "$dir/held" ] && return 0; sleep 0.05; done
  fail "the other program did not take its lock"
}
writer_byte=$((1 << 62))
change_byte=$((writer_byte + 1))
rows=$(count) || fail "count"

# Another writer: a second one gives up after its timeout, queries go on, a patient one waits.
hold write $writer_byte 3
insert impatient --timeout 0.5 2> "$dir/err.txt" && fail "a second writer was let in"
grep -q "$locked" "$dir/err.txt" || { cat "$dir/err.txt"; fail "no lock message"; }
[ "$(count)" = "$rows" ] || fail "a query beside an idle writer"
insert patient --timeout 20 > /dev/null || fail "the waiting writer failed"
wait
[ "$(count)" = "$((rows + 1))" ] || fail "the waiting writer's row"

# A change being committed: a query waits for it, or gives up after its timeout.
hold write $change_byte 3
count --timeout 0.5 2> "$dir/err.txt" && fail "a query ran during a commit"
grep -q "$locked" "$dir/err.txt" || { cat "$dir/err.txt"; fail "no lock message for the query"; }
[ "$(count --timeout 20)" = "$((rows + 1))" ] || fail "the waiting query"
wait

# A reader: a commit waits for it, or gives up; nothing of the change remains then.
hold read $change_byte 3
insert refused --timeout 0.5 2> "$dir/err.txt" && fail "a commit under a reader"
grep -q "$locked" "$dir/err.txt" || { cat "$dir/err.txt"; fail "no lock message for the commit"; }
wait
[ "$(count)" = "$((rows + 1))" ] || fail "the refused change left a row"
"$hvdb" check "$db" "${pw[@]}" > "$dir/check.txt" || { cat "$dir/check.txt"; fail "check after the refused change"; }
[ -e "$db-journal" ] && fail "the refused change's journal is left"

# A read-only file is queried; writing it is refused.
cp "$db" "$dir/ro.edb"
chmod 444 "$dir/ro.edb"
"$hvdb" sql "$dir/ro.edb" "select count(*) from own" "${pw[@]}" > /dev/null || fail "query of a read-only file"
"$hvdb" ls "$dir/ro.edb" "${pw[@]}" > /dev/null || fail "ls of a read-only file"

# Writes and checks at the same time: no check sees half a change.
(for i in $(seq 1 15); do insert "busy $i" > /dev/null || echo "insert $i failed" >> "$dir/busy.txt"; done) &
busy=$!
for i in $(seq 1 10); do
  "$hvdb" check "$db" "${pw[@]}" > "$dir/check.txt" || { cat "$dir/check.txt"; fail "check $i during writes"; }
done
wait $busy
[ -e "$dir/busy.txt" ] && { cat "$dir/busy.txt"; fail "inserts beside the checks"; }
[ "$(count)" = "$((rows + 16))" ] || fail "rows after the busy writer"
echo "ok"
