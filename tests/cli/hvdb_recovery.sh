#!/bin/bash
# hvdb and a killed writer: inserts with long memos and a put over an existing entry are
# killed at random moments; after each kill the next command rolls the change back or finds
# it done, check reports 0 violations and the row count (the entry) is the one before or the
# one after. Then check finds a damaged page in the container and --repair saves the rest.
set -u -o pipefail
hvdb="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
db="$dir/c.edb"
pw=(--password bluetopaz)
"$hvdb" create-catalogue "$db" --entries 60 > /dev/null || fail "create-catalogue"
count() { "$hvdb" sql "$db" "select count(*) from own" "${pw[@]}" | sed -n 2p; }
memo=$(head -c 60000 /dev/zero | tr '\0' 'm')
rows=$(count)
for i in $(seq 1 12); do
  "$hvdb" sql "$db" "insert into own (Titel, Text) values ('killed $i', '$memo')" "${pw[@]}" \
    > /dev/null 2>&1 &
  sleep "0.$((RANDOM % 4))$((RANDOM % 10))"
  kill -9 $! 2> /dev/null
  wait $! 2> /dev/null
  now=$(count) || fail "count after kill $i"
  [ "$now" = "$rows" ] || [ "$now" = "$((rows + 1))" ] || fail "kill $i: $now rows, expected $rows or $((rows + 1))"
  rows=$now
  "$hvdb" check "$db" "${pw[@]}" > "$dir/check.txt" || { cat "$dir/check.txt"; fail "check after kill $i"; }
done
# Queries and checks only read (they roll an interrupted change back in memory); the next
# writer rolls it back in the file and removes the journal.
"$hvdb" sql "$db" "delete from own where ID = -1" "${pw[@]}" > /dev/null || fail "writer after the kills"
[ -e "$db-journal" ] && fail "a journal is left after a writer opened the file"
[ "$(count)" = "$rows" ] || fail "the writer changed the row count"

# put over an existing entry: the old bytes or the new ones, never a mix or an empty entry.
c="$dir/f.edb"
"$hvdb" create "$c" > /dev/null || fail "create"
head -c 300000 /dev/urandom > "$dir/old.bin"
head -c 400000 /dev/urandom > "$dir/new.bin"
"$hvdb" put "$c" data.bin "$dir/old.bin" || fail "put"
for i in $(seq 1 12); do
  "$hvdb" put "$c" data.bin "$dir/new.bin" > /dev/null 2>&1 &
  sleep "0.$((RANDOM % 4))$((RANDOM % 10))"
  kill -9 $! 2> /dev/null
  wait $! 2> /dev/null
  "$hvdb" cat "$c" data.bin > "$dir/got.bin" || fail "cat after kill $i"
  cmp -s "$dir/got.bin" "$dir/old.bin" || cmp -s "$dir/got.bin" "$dir/new.bin" ||
    fail "kill $i: the entry is neither the old nor the new file"
  "$hvdb" check "$c" > "$dir/check.txt" || { cat "$dir/check.txt"; fail "container check after kill $i"; }
  "$hvdb" put "$c" data.bin "$dir/old.bin" || fail "put back"
done

# A damaged map page: check names it and --repair copies every other file.
cp "$db" "$dir/d.edb"
"$hvdb" check "$dir/d.edb" "${pw[@]}" > "$dir/before.txt" || fail "check before damage"
python3 - "$dir/d.edb" <<'PY' || fail "damage"
import sys
# The first page of a map chain: find a UFPM page (type 5 at byte 8 of a page header).
f = open(sys.argv[1], 'r+b')
data = f.read()
page = 4096
for n in range(1, (len(data) - 280) // page):
    at = 280 + n * page
    if data[at + 8] == 5:
        f.seek(at + 40)
        f.write(bytes([data[at + 40] ^ 0xFF]))
        break
f.close()
PY
"$hvdb" check "$dir/d.edb" "${pw[@]}" --repair "$dir/r.edb" > "$dir/after.txt"
rc=$?
[ "$rc" = 2 ] || { cat "$dir/after.txt"; fail "check of a damaged container exits $rc, not 2"; }
grep -q "VIOLATION container: .*: TUserFilePageMapManager.GetMaps" "$dir/after.txt" ||
  { cat "$dir/after.txt"; fail "the damaged map chain is not named"; }
grep -q "^  LOST " "$dir/after.txt" || fail "the lost file is not listed"
saved=$(sed -n 's/^\([0-9]*\) file(s) saved to .*/\1/p' "$dir/after.txt")
files=$(sed -n 's/^container: \([0-9]*\) files.*/\1/p' "$dir/before.txt")
[ "$saved" = "$((files - 1))" ] || fail "saved $saved of $files files"
"$hvdb" check "$dir/r.edb" "${pw[@]}" > "$dir/repaired.txt" ||
  { cat "$dir/repaired.txt"; fail "the repaired container has violations"; }
echo "ok"
