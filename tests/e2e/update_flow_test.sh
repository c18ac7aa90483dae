#!/usr/bin/env bash
# The self-update end to end (update_flow.test.mjs): builds version A (the project's version) and
# a newer version B of the same sources for a local update site, publishes both with
# scripts/release.sh, then runs the script in a WebDriver world of its own.
#
# Both builds come from one build folder of the test's own (TREE), configured for the update site
# https://127.0.0.1:<port> with a test certificate authority as the only trusted root and a
# minisign public key made for this run; A and B differ only in NOOKLING_VERSION, so switching
# between them recompiles the one object that holds the version and relinks. The folder is kept
# between runs: only the first run builds the program (and its web app) in full.
#
# Usage: update_flow_test.sh SOURCE_DIR TREE NOOKLING_RELAY SCRIPT GENERATOR BUILD_TYPE [LAUNCHER]
#   NOOKLING_UPDATE_FLOW_JOBS: parallel jobs for the test's build (default 3)
set -euo pipefail

SRC=$1 TREE=$2 RELAY=$3 SCRIPT=$4 GENERATOR=$5 BUILD_TYPE=$6 LAUNCHER=${7:-}
HERE=$(cd "$(dirname "$0")" && pwd)

for tool in minisign openssl cmake node tar; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$TREE" "$WORK/authority"

# The update site's port is compiled into the program (and its web app): it is kept with the
# folder and chosen anew only when another program holds it. It lies below the range the system
# hands out for port 0, so no other test's listener takes it by chance.
port_free() {
  node -e 'const s = require("node:net").createServer().once("error", () => process.exit(1));
    s.listen(Number(process.argv[1]), "127.0.0.1", () => s.close());' "$1"
}
PORT=$(cat "$TREE/update-site-port" 2>/dev/null || echo "")
if [ -z "$PORT" ] || ! port_free "$PORT"; then
  for _ in $(seq 1 50); do
    PORT=$((20000 + RANDOM % 10000))
    port_free "$PORT" && break
  done
  echo "$PORT" >"$TREE/update-site-port"
fi
HOST="127.0.0.1:$PORT"

# This run's keys: the test authority (the programs' only trusted root) and the site's
# certificate for 127.0.0.1, and the channel's minisign key pair without a password. They live in
# WORK and go with it; the program only ever holds the public halves.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
  -subj "/CN=Nookling update test authority" -keyout "$WORK/authority.key" -out "$WORK/authority/test-authority.crt" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=127.0.0.1" \
  -keyout "$WORK/site.key" -out "$WORK/site.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$WORK/site.ext"
openssl x509 -req -in "$WORK/site.csr" -CA "$WORK/authority/test-authority.crt" -CAkey "$WORK/authority.key" \
  -CAcreateserial -days 2 -extfile "$WORK/site.ext" -out "$WORK/site.crt" 2>/dev/null
minisign -G -W -p "$WORK/channel.pub" -s "$WORK/channel.key" >/dev/null

# build_version VERSION OUT: the program as VERSION ("" for the project's own), packed, signed and
# described by its manifest in OUT.
build_version() {
  cmake -S "$SRC" -B "$TREE" -G "$GENERATOR" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
    ${LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER="$LAUNCHER" -DCMAKE_C_COMPILER_LAUNCHER="$LAUNCHER"} \
    -DNOOKLING_VERSION="$1" -DNOOKLING_UPDATE_HOST="$HOST" -DNOOKLING_UPDATER_PUBKEY="$(base64 -w0 "$WORK/channel.pub")" \
    -DNOOKLING_CA_FOLDER="$WORK/authority" -DNOOKLING_DIST_DIR="$TREE/dist" >"$WORK/configure.log" 2>&1 \
    || { cat "$WORK/configure.log"; return 1; }
  cmake --build "$TREE" -j"${NOOKLING_UPDATE_FLOW_JOBS:-3}" --target nookling >"$WORK/build.log" 2>&1 \
    || { tail -n 60 "$WORK/build.log"; return 1; }
  bash "$SRC/scripts/release.sh" --key "$WORK/channel.key" --pub "$WORK/channel.pub" --host "$HOST" \
    --build "$TREE" --no-build --out "$2" >"$WORK/release.log" 2>&1 \
    || { cat "$WORK/release.log"; return 1; }
}

started=$SECONDS
build_version "" "$WORK/site/a"
VERSION_A=$(cat "$TREE/package-version.txt")
# B: the next patch release of A's version.
IFS=. read -r major minor patch <<<"${VERSION_A%%[-+]*}"
VERSION_B="$major.$minor.$((patch + 1))"
build_version "$VERSION_B" "$WORK/site/b"
echo "built and published $VERSION_A and $VERSION_B for https://$HOST in $((SECONDS - started)) s"

NOOKLING_UPDATE_SITE_DIR="$WORK/site" NOOKLING_UPDATE_SITE_PORT="$PORT" \
  NOOKLING_UPDATE_SITE_CERT="$WORK/site.crt" NOOKLING_UPDATE_SITE_KEY="$WORK/site.key" \
  NOOKLING_VERSION_A="$VERSION_A" NOOKLING_VERSION_B="$VERSION_B" \
  bash "$HERE/webdriver_test.sh" "$TREE/src/main/nookling" "$RELAY" "$SCRIPT"
