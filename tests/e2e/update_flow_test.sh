#!/usr/bin/env bash
# The self-update end to end (update_flow.test.mjs), in three steps that CTest runs as a fixture:
#   build  builds version A (the project's version) and a newer version B of the same sources for
#          a local update site and publishes both with scripts/release.sh, into TREE/run
#   run    runs the script in a WebDriver world of its own with what "build" made
#   clean  removes TREE/run (this run's keys among it)
# Only "run" needs the display and the WebDriver lock; the build runs beside other tests.
#
# Both builds come from one build folder of the test's own (TREE), configured for the update site
# https://127.0.0.1:<port> with a test certificate authority as the only trusted root and a
# minisign public key made for this run; A and B differ only in NOOKLING_VERSION, so switching
# between them recompiles the one object that holds the version and relinks. The folder is kept
# between runs: only the first run builds the program (and its web app) in full.
#
# Usage: update_flow_test.sh build SOURCE_DIR TREE GENERATOR BUILD_TYPE [LAUNCHER]
#        update_flow_test.sh run TREE NOOKLING_RELAY SCRIPT
#        update_flow_test.sh clean TREE
#   NOOKLING_UPDATE_FLOW_JOBS: parallel jobs for the test's build (default 3)
set -euo pipefail

MODE=$1
HERE=$(cd "$(dirname "$0")" && pwd)
case "$MODE" in
  build) SRC=$2 TREE=$3 GENERATOR=$4 BUILD_TYPE=$5 LAUNCHER=${6:-} ;;
  run) TREE=$2 RELAY=$3 SCRIPT=$4 ;;
  clean) TREE=$2 ;;
  *) echo "update_flow_test.sh: unknown step $MODE" >&2; exit 2 ;;
esac
RUN="$TREE/run"

if [ "$MODE" = clean ]; then
  rm -rf "$RUN"
  exit 0
fi

if [ "$MODE" = run ]; then
  [ -f "$RUN/published" ] || { echo "FAIL: nothing published in $RUN (the build step did not run or failed)"; exit 1; }
  # shellcheck source=/dev/null
  source "$RUN/published"
  NOOKLING_UPDATE_SITE_DIR="$RUN/site" NOOKLING_UPDATE_SITE_PORT="$PORT" \
    NOOKLING_UPDATE_SITE_CERT="$RUN/site.crt" NOOKLING_UPDATE_SITE_KEY="$RUN/site.key" \
    NOOKLING_VERSION_A="$VERSION_A" NOOKLING_VERSION_B="$VERSION_B" \
    exec bash "$HERE/webdriver_test.sh" "$TREE/src/main/nookling" "$RELAY" "$SCRIPT"
fi

for tool in minisign openssl cmake node tar; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done

# This run's keys and site stay private to the user until the clean step removes them.
rm -rf "$RUN"
mkdir -p "$TREE"
mkdir -m 700 "$RUN"
mkdir "$RUN/authority"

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
# certificate for 127.0.0.1, and the channel's minisign key pair without a password. The program
# only ever holds the public halves.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
  -subj "/CN=Nookling update test authority" -keyout "$RUN/authority.key" -out "$RUN/authority/test-authority.crt" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=127.0.0.1" \
  -keyout "$RUN/site.key" -out "$RUN/site.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$RUN/site.ext"
openssl x509 -req -in "$RUN/site.csr" -CA "$RUN/authority/test-authority.crt" -CAkey "$RUN/authority.key" \
  -CAcreateserial -days 2 -extfile "$RUN/site.ext" -out "$RUN/site.crt" 2>/dev/null
minisign -G -W -p "$RUN/channel.pub" -s "$RUN/channel.key" >/dev/null

# build_version VERSION OUT: the program as VERSION ("" for the project's own), packed, signed and
# described by its manifest in OUT.
build_version() {
  cmake -S "$SRC" -B "$TREE" -G "$GENERATOR" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
    ${LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER="$LAUNCHER" -DCMAKE_C_COMPILER_LAUNCHER="$LAUNCHER"} \
    -DNOOKLING_VERSION="$1" -DNOOKLING_UPDATE_HOST="$HOST" -DNOOKLING_UPDATER_PUBKEY="$(base64 -w0 "$RUN/channel.pub")" \
    -DNOOKLING_CA_FOLDER="$RUN/authority" -DNOOKLING_DIST_DIR="$TREE/dist" >"$RUN/configure.log" 2>&1 \
    || { cat "$RUN/configure.log"; return 1; }
  cmake --build "$TREE" -j"${NOOKLING_UPDATE_FLOW_JOBS:-3}" --target nookling >"$RUN/build.log" 2>&1 \
    || { tail -n 60 "$RUN/build.log"; return 1; }
  bash "$SRC/scripts/release.sh" --key "$RUN/channel.key" --pub "$RUN/channel.pub" --host "$HOST" \
    --build "$TREE" --no-build --out "$2" >"$RUN/release.log" 2>&1 \
    || { cat "$RUN/release.log"; return 1; }
}

started=$SECONDS
build_version "" "$RUN/site/a"
VERSION_A=$(cat "$TREE/package-version.txt")
# B: the next patch release of A's version.
IFS=. read -r major minor patch <<<"${VERSION_A%%[-+]*}"
VERSION_B="$major.$minor.$((patch + 1))"
build_version "$VERSION_B" "$RUN/site/b"
echo "built and published $VERSION_A and $VERSION_B for https://$HOST in $((SECONDS - started)) s"
printf 'PORT=%q\nVERSION_A=%q\nVERSION_B=%q\n' "$PORT" "$VERSION_A" "$VERSION_B" >"$RUN/published"
