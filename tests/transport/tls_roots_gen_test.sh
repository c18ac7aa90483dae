#!/usr/bin/env bash
# The generator of the built-in roots: it takes every .crt of its folder, and a root that does
# not read stops it (and with it the build) instead of being skipped.
set -euo pipefail
gen=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/roots"
for name in first second; do
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj "/CN=$name" \
    -keyout /dev/null -out "$work/roots/$name.crt" 2>/dev/null
done
printf 'not a certificate\n' > "$work/roots/notes.txt"   # not a .crt: not read

"$gen" "$work/roots" "$work/out.cpp"
count=$(grep -c 'BEGIN CERTIFICATE' "$work/out.cpp")
[ "$count" -eq 2 ] || { echo "expected 2 roots, got $count"; exit 1; }

# A .crt whose body is damaged: the generator names it and fails.
sed 's/^M/A/' "$work/roots/second.crt" > "$work/roots/third.crt"
if "$gen" "$work/roots" "$work/out2.cpp" 2> "$work/err"; then echo "a damaged root was accepted"; exit 1; fi
grep -q 'third.crt: OpenSSL cannot read the certificate' "$work/err" || { cat "$work/err"; exit 1; }
[ ! -e "$work/out2.cpp" ] || { echo "output written despite the failure"; exit 1; }

# A .crt that holds no certificate at all fails as well.
printf 'hello\n' > "$work/roots/third.crt"
if "$gen" "$work/roots" "$work/out3.cpp" 2> "$work/err"; then echo "an empty root was accepted"; exit 1; fi
grep -q 'third.crt: no PEM certificate' "$work/err" || { cat "$work/err"; exit 1; }
echo "tls roots generator: ok"
