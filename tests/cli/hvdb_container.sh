#!/usr/bin/env bash
# hvdb on containers: create, put, ls, cat, info, rm, and errors that exit non-zero with the
# engine's message.
set -u
hvdb=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'Grüße aus der Kiste\n' > "$dir/src.txt"
head -c 10000 /dev/urandom > "$dir/big.bin"

"$hvdb" create "$dir/c.edb" --password secret --mode normal || fail "create"
"$hvdb" put "$dir/c.edb" notes.txt "$dir/src.txt" --password secret || fail "put text"
"$hvdb" put "$dir/c.edb" big.bin "$dir/big.bin" --password secret || fail "put binary"
"$hvdb" ls "$dir/c.edb" --password secret > "$dir/ls.txt" || fail "ls"
grep -q notes.txt "$dir/ls.txt" && grep -q big.bin "$dir/ls.txt" || fail "ls lists both files"
"$hvdb" cat "$dir/c.edb" big.bin --password secret > "$dir/out.bin" || fail "cat"
cmp -s "$dir/big.bin" "$dir/out.bin" || fail "cat gives the stored bytes back"
"$hvdb" info "$dir/c.edb" --password secret > "$dir/info.txt" || fail "info"
grep -qi encrypt "$dir/info.txt" || fail "info names the encryption"
"$hvdb" rm "$dir/c.edb" notes.txt --password secret || fail "rm"
"$hvdb" ls "$dir/c.edb" --password secret | grep -q notes.txt && fail "rm removed the file"

# Errors: non-zero exit and a message on standard error.
"$hvdb" ls "$dir/c.edb" --password wrong 2> "$dir/err.txt" && fail "wrong password accepted"
test -s "$dir/err.txt" || fail "wrong password gives a message"
"$hvdb" cat "$dir/c.edb" missing.txt --password secret 2> "$dir/err.txt" && fail "missing file"
test -s "$dir/err.txt" || fail "missing file gives a message"
"$hvdb" ls "$dir/none.edb" 2>/dev/null && fail "missing container accepted"
test ! -e "$dir/none.edb" || fail "ls created a container"
echo "hvdb container commands: ok"
