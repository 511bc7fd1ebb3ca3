#!/usr/bin/env bash
# hvdb search on a generated catalogue: one tab-separated line per hit (mark, ID, title,
# platform) in catalogue order, then "N hit(s)"; every entry of an included catalogue once;
# the options narrow or widen the hits as they should; nothing found exits 0; a wrong
# password, a damaged file and a bad --include exit non-zero with a message.
set -u
hvdb=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
db=$dir/hintvault.edb
"$hvdb" create-catalogue "$db" --entries 300 --seed 5 > /dev/null || fail "create"
count() { "$hvdb" table "$db" "$1" --limit 0 --password bluetopaz | sed -n 's/.*RecordCount \([0-9]*\),.*/\1/p'; }
hits() { tail -1 "$1" | sed -n 's/^\([0-9]*\) hit(s)$/\1/p'; }

# Every entry (no entry holds the word): the four catalogues in order, each entry once.
"$hvdb" search "$db" "-zzqqxxy" --content > "$dir/all.txt" || fail "search"
total=$(( $(count cheat) + $(count walk) + $(count konsole) + $(count own) ))
test "$(hits "$dir/all.txt")" = "$total" || fail "all entries: $(tail -1 "$dir/all.txt") of $total"
test "$(grep -c $'\t' "$dir/all.txt")" = "$total" || fail "one line per hit"
awk -F'\t' 'NF != 4 && !/hit\(s\)$/ { exit 1 }' "$dir/all.txt" || fail "four fields"
order=$(grep $'\t' "$dir/all.txt" | cut -f1 | uniq | tr '\n' ' ')
test "$order" = "2 3 4 1 " || fail "catalogue order: $order"
test "$(grep $'\t' "$dir/all.txt" | cut -f1,2 | sort | uniq -d | wc -l)" = 0 || fail "an entry twice"
grep -q $'^2\t[0-9]*\t.*\tPC$' "$dir/all.txt" || fail "PC platform"
grep -q $'^3\t[0-9]*\t.*\tWalk-PC$' "$dir/all.txt" || fail "walkthrough platform"

# --include takes the named catalogues only.
"$hvdb" search "$db" "-zzqqxxy" --include own,console > "$dir/some.txt" || fail "include"
test "$(hits "$dir/some.txt")" = $(( $(count konsole) + $(count own) )) || fail "include count"
test "$(grep $'\t' "$dir/some.txt" | cut -f1 | uniq | tr '\n' ' ')" = "4 1 " || fail "include order"

# A word of a title: found in title mode; without whole word at least as often; in exact
# case as upper case never more often than without.
word=$(grep $'^2\t' "$dir/all.txt" | head -1 | cut -f3 | tr -c 'A-Za-z\n' ' ' | tr ' ' '\n' |
       awk 'length >= 4' | head -1)
test -n "$word" || fail "no title word"
"$hvdb" search "$db" "$word" > "$dir/word.txt" || fail "word"
n=$(hits "$dir/word.txt"); test "$n" -ge 1 || fail "$word not found"
part=${word:0:3}
w=$(hits <("$hvdb" search "$db" "$part"))
l=$(hits <("$hvdb" search "$db" "$part" --no-whole-word))
test "$l" -ge "$w" -a "$l" -ge "$n" || fail "--no-whole-word found fewer"
upper=$(echo "$word" | tr a-z A-Z)
test "$(hits <("$hvdb" search "$db" "$upper"))" = "$n" || fail "case matters without --exact-case"
test "$(hits <("$hvdb" search "$db" "$word" --exact-case))" -le "$n" || fail "--exact-case"
test "$(hits <("$hvdb" search "$db" "+$word -$word"))" = 0 || fail "+w -w"

# Nothing found, no catalogue, errors.
"$hvdb" search "$db" "zzqqxxy" > "$dir/none.txt" || fail "nothing found exits non-zero"
test "$(cat "$dir/none.txt")" = "0 hit(s)" || fail "nothing found prints: $(cat "$dir/none.txt")"
"$hvdb" search "$db" x --password wrong 2> "$dir/err.txt" && fail "wrong password accepted"
grep -q "Invalid password" "$dir/err.txt" || fail "wrong password message"
"$hvdb" search "$db" x --include pc,games 2> /dev/null && fail "bad --include accepted"
head -c 20000 "$db" > "$dir/cut.edb"
"$hvdb" search "$dir/cut.edb" x 2> "$dir/err.txt" > /dev/null && fail "damaged file accepted"
test -s "$dir/err.txt" || fail "damaged file message"
echo "hvdb search ok"
