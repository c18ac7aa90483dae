#!/usr/bin/env bash
# Publishes a release for the update channel: builds the program with the channel's public key,
# packs the per-user release package, signs it with minisign and writes the channel's manifest.
#
#   bash scripts/release.sh --key ~/keys/nookling.key [--notes notes.txt] [--host nookling.app]
#
# The output folder (default: release/) then holds, for https://<host>/downloads/updates/:
#   nookling-<version>-linux-<arch>.tar.gz          the package
#   nookling-<version>-linux-<arch>.tar.gz.minisig  its signature (also inside the manifest)
#   stable.json                                     the manifest
# Upload the package first and stable.json last, so that no client sees a manifest before its
# package. The secret key never belongs in the repository; its public key (the .pub file beside
# it, or --pub) is compiled into the program, which accepts packages signed by that key only.
#
# Options:
#   --key FILE    minisign secret key (minisign -G makes one; it asks for its password)
#   --pub FILE    its public key (default: FILE with .key replaced by .pub)
#   --host HOST   the update site (default: nookling.app)
#   --notes FILE  release notes for the manifest (default: none)
#   --out DIR     output folder (default: release)
#   --build DIR   build folder (default: build-release)
#   --no-build    pack what --build holds already (it must have been built with the same key)
set -euo pipefail
cd "$(dirname "$0")/.."

key="" pub="" host="nookling.app" notes="" out="release" build="build-release" do_build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --key) key=$2; shift 2 ;;
    --pub) pub=$2; shift 2 ;;
    --host) host=$2; shift 2 ;;
    --notes) notes=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    *) echo "release.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
die() { echo "release.sh: $*" >&2; exit 1; }
[ -n "$key" ] || die "--key is required (a minisign secret key)"
[ -f "$key" ] || die "no secret key at $key"
[ -n "$pub" ] || pub="${key%.key}.pub"
[ -f "$pub" ] || die "no public key at $pub (give it with --pub)"
command -v minisign >/dev/null || die "minisign is missing (bash scripts/install-deps.sh)"
[[ "$host" =~ ^[A-Za-z0-9.-]+(:[0-9]+)?$ ]] || die "--host must be a host name with an optional port"
[ -z "$notes" ] || [ -f "$notes" ] || die "no release notes at $notes"

pubkey_setting=$(base64 -w0 "$pub")

if [ "$do_build" = 1 ]; then
  # The web app is built into the build folder: the checkout's dist/ belongs to the everyday
  # build, which would otherwise embed this build's update site. Only the program is built: no
  # tests or benchmarks.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNOOKLING_DIST_DIR="$(realpath -m "$build")/dist" \
    -DNOOKLING_UPDATE_HOST="$host" -DNOOKLING_UPDATER_PUBKEY="$pubkey_setting" \
    -DBUILD_TESTING=OFF -DNOOKLING_BUILD_BENCHMARKS=OFF
  cmake --build "$build" -j"${JOBS:-3}" --target nookling
fi
configured_key=$(sed -n 's/^NOOKLING_UPDATER_PUBKEY:STRING=//p' "$build/CMakeCache.txt")
[ "$configured_key" = "$pubkey_setting" ] || die "$build was built with another public key than $pub"
configured_host=$(sed -n 's/^NOOKLING_UPDATE_HOST:STRING=//p' "$build/CMakeCache.txt")
[ "$configured_host" = "$host" ] || die "$build was built for the update site $configured_host, not $host"

# The version the build put into the program (the project's, or the build's NOOKLING_VERSION).
version=$(cat "$build/package-version.txt" 2>/dev/null || true)
[[ "$version" =~ ^[0-9A-Za-z.+-]+$ ]] || die "cannot read the built version from $build/package-version.txt"
arch=$(uname -m)
platform_key="linux-$arch-tar"
name="nookling-$version-linux-$arch.tar.gz"

# The package: everything `cmake --install` puts under a prefix, in one top folder named after
# the version (the updater unpacks it to ~/.local/lib/nookling/<version>).
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
top="nookling-$version"
cmake --install "$build" --prefix "$stage/$top" --strip >/dev/null
[ -x "$stage/$top/bin/nookling" ] || die "the install put no bin/nookling under the prefix"
bad=$(find "$stage/$top" ! -type f ! -type d ! -type l | head -1)
[ -z "$bad" ] || die "the install holds something that is neither file, folder nor link: $bad"
mkdir -p "$out"
tar --format=ustar --sort=name --owner=0 --group=0 --numeric-owner --mode='u+rw,go-w' \
  -C "$stage" -cf - "$top" | gzip -9n > "$out/$name"

# The signature: the trusted comment names the version and the file, which the updater requires
# to equal the manifest's version and the last segment of the package's address ($name below).
trusted="timestamp:$(date +%s) file:$name version:$version"
rm -f "$out/$name.minisig"
minisign -S -s "$key" -m "$out/$name" -x "$out/$name.minisig" -t "$trusted"
minisign -V -q -p "$pub" -m "$out/$name" -x "$out/$name.minisig" >/dev/null || die "the new signature does not verify"

# The manifest: the package only under platforms (clients ignore a top-level url).
notes_text=""
[ -z "$notes" ] || notes_text=$(cat "$notes")
NOTES="$notes_text" VERSION="$version" KEY="$platform_key" URL="https://$host/downloads/updates/$name" \
SIGNATURE=$(base64 -w0 "$out/$name.minisig") PUB_DATE=$(date -u +%Y-%m-%dT%H:%M:%SZ) \
  node -e '
    const e = process.env;
    const manifest = { version: e.VERSION, pub_date: e.PUB_DATE, platforms: { [e.KEY]: { url: e.URL, signature: e.SIGNATURE } } };
    if (e.NOTES) manifest.notes = e.NOTES;
    process.stdout.write(JSON.stringify(manifest, null, 2) + "\n");
  ' > "$out/stable.json"

echo "release $version for $platform_key in $out/:"
echo "  upload $name (and its .minisig), then stable.json, to https://$host/downloads/updates/"
