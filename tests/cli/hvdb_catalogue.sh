#!/usr/bin/env bash
# hvdb on the catalogue database: create-catalogue makes a database that check passes and
# that the table command reads with the catalogue password; an existing file is kept;
# export and import move rows as CSV; a bad CSV line is named and nothing is written.
set -u
hvdb=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
db=$dir/hintvault.edb

"$hvdb" help | grep -q create-catalogue || fail "help lists create-catalogue"
"$hvdb" create-catalogue "$db" --entries 300 --seed 3 > "$dir/create.txt" || fail "create"
grep -q "cheat" "$dir/create.txt" || fail "create prints the row counts"
"$hvdb" check "$db" --password bluetopaz > "$dir/check.txt" || { cat "$dir/check.txt"; fail "check"; }
grep -q "^0 violation(s)" "$dir/check.txt" || fail "no violation"
test "$(grep -c ' records, ok' "$dir/check.txt")" = 20 || fail "20 tables checked"
"$hvdb" table "$db" cheat --limit 3 --password bluetopaz > "$dir/table.txt" || fail "table"
grep -q "@Titel" "$dir/table.txt" || fail "cheat has the index @Titel"
grep -q "bluetopaz" "$dir/table.txt" && fail "password printed"

# An existing file is kept unless --force; --if-missing does nothing then.
before=$(cksum < "$db")
"$hvdb" create-catalogue "$db" --entries 50 2> "$dir/err.txt" && fail "existing file replaced"
grep -q "exists" "$dir/err.txt" || fail "existing file gives a message"
"$hvdb" create-catalogue "$db" --entries 50 --if-missing || fail "--if-missing with a file"
test "$before" = "$(cksum < "$db")" || fail "existing file changed"
"$hvdb" create-catalogue "$db" --entries x 2>/dev/null && fail "bad --entries accepted"

# Export and import of the own base.
"$hvdb" export "$db" own --csv "$dir/own.csv" || fail "export"
rows=$(grep -c '^' "$dir/own.csv")
test "$rows" -gt 5 || fail "export wrote rows"
head -1 "$dir/own.csv" | grep -q '^Titel,Text,Devel,' || fail "export header"
"$hvdb" export "$db" own --csv - | cmp -s - "$dir/own.csv" || fail "export to standard output"
count() { "$hvdb" table "$db" own --limit 0 --password bluetopaz | sed -n 's/.*RecordCount \([0-9]*\),.*/\1/p'; }
n=$(count)
"$hvdb" import "$db" own --csv "$dir/own.csv" || fail "import"
test "$(count)" = $((n * 2)) || fail "import doubled the rows"
printf 'Titel,rate\r\nA,1\r\nB,many\r\n' > "$dir/bad.csv"
"$hvdb" import "$db" own --csv "$dir/bad.csv" 2> "$dir/err.txt" && fail "bad CSV accepted"
grep -q "line 3" "$dir/err.txt" || fail "bad CSV names the line"
test "$(count)" = $((n * 2)) || fail "bad CSV wrote rows"
"$hvdb" export "$db" own --csv "$dir/x.csv" --password wrong 2>/dev/null && fail "wrong password"
"$hvdb" check "$db" --password bluetopaz | grep -q "^0 violation(s)" || fail "check after import"
exit 0
