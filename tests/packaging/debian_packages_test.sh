#!/usr/bin/env bash
# The Debian packages as a user gets them, checked from outside the programs:
#   1. cpack builds nookling and nookling-relay from the build tree; lintian reports neither errors
#      nor warnings; dpkg-deb shows each package's files, control fields and maintainer scripts;
#      `cmake --install` lays out the same program files under a prefix; the desktop entry and the
#      AppStream metadata validate and name the installed icon;
#   2. as root, in a throw-away copy of this machine (an overlay over / in private mount, network
#      and process namespaces; nothing reaches the machine itself), installed_packages_check.sh
#      installs both with apt-get, verifies the unit, runs the installed relay as its unit starts it
#      and has it answer a login, starts the installed program, then removes and purges.
# Without root, step 2 is skipped and the test ends with status 77 (reported as skipped).
# Usage: debian_packages_test.sh BUILD_DIR RELAY_LOGIN_PROBE
set -euo pipefail

BUILD=$(realpath "$1")
PROBE=$(realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
APP_ID=com.nookling.app
HICOLOR_SIZES=(16 24 32 48 64 128 256 512)
# shellcheck source=tests/e2e/checks.sh
source "$HERE/../e2e/checks.sh"

for tool in cpack lintian dpkg-deb desktop-file-validate appstreamcli systemd-analyze; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/nookling-packages-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# ---- 1. Build and inspect the packages.
cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1 \
  || { cat "$WORK/cpack.log"; echo "FAIL: cpack"; exit 1; }
VERSION=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$BUILD/CPackConfig.cmake")
PROGRAM_DEB=$(ls "$WORK"/out/nookling_"$VERSION"-*_*.deb)
RELAY_DEB=$(ls "$WORK"/out/nookling-relay_"$VERSION"-*_*.deb)
echo "built $(basename "$PROGRAM_DEB") and $(basename "$RELAY_DEB")"

lintian_status=0
lintian --fail-on error,warning "$PROGRAM_DEB" "$RELAY_DEB" >"$WORK/lintian.log" 2>&1 || lintian_status=$?
grep -v "running with root privileges" "$WORK/lintian.log" || true
check "lintian finds no errors or warnings" "0" "$lintian_status"

field() { dpkg-deb -f "$1" "$2"; }
check "program package name" "nookling" "$(field "$PROGRAM_DEB" Package)"
check "relay package name" "nookling-relay" "$(field "$RELAY_DEB" Package)"
check "program depends on WebKitGTK" "yes" \
  "$([[ $(field "$PROGRAM_DEB" Depends) == *libwebkit2gtk-4.1-0* ]] && echo yes || echo no)"
for font in fonts-noto-cjk fonts-noto-color-emoji; do
  check "program recommends $font" "yes" \
    "$([[ ", $(field "$PROGRAM_DEB" Recommends), " == *", $font, "* ]] && echo yes || echo no)"
done
check "relay depends on adduser" "yes" "$([[ $(field "$RELAY_DEB" Depends) == *adduser* ]] && echo yes || echo no)"
# dpkg-deb -I lists the control archive's members; "*" marks the executable ones, the scripts.
scripts_of() { dpkg-deb -I "$1" | awk '$4 == "lines" && $5 == "*" {print $6}' | sort | xargs; }
check "relay maintainer scripts" "postinst postrm prerm" "$(scripts_of "$RELAY_DEB")"
check "program has no maintainer scripts" "" "$(scripts_of "$PROGRAM_DEB")"

contents() { dpkg-deb -c "$1" | awk '{print $NF}' | sed 's|^\./|/|'; }
contents "$PROGRAM_DEB" >"$WORK/program.files"
contents "$RELAY_DEB" >"$WORK/relay.files"
program_files=(/usr/bin/nookling "/usr/share/applications/$APP_ID.desktop" "/usr/share/metainfo/$APP_ID.metainfo.xml"
  "/usr/share/icons/hicolor/scalable/apps/$APP_ID.svg" /usr/share/man/man1/nookling.1.gz
  /usr/share/doc/nookling/copyright /usr/share/doc/nookling/changelog.Debian.gz)
for size in "${HICOLOR_SIZES[@]}"; do program_files+=("/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"); done
relay_files=(/usr/bin/nookling-relay /usr/lib/systemd/system/nookling-relay.service /usr/share/man/man1/nookling-relay.1.gz
  /usr/share/doc/nookling-relay/README.md /usr/share/doc/nookling-relay/copyright /usr/share/doc/nookling-relay/changelog.Debian.gz)
for file in "${program_files[@]}"; do
  check "program package holds $file" "yes" "$(grep -qxF "$file" "$WORK/program.files" && echo yes || echo no)"
done
for file in "${relay_files[@]}"; do
  check "relay package holds $file" "yes" "$(grep -qxF "$file" "$WORK/relay.files" && echo yes || echo no)"
done
# The service's data folder is made when it starts (StateDirectory=), never shipped.
check "relay package ships nothing under /var" "" "$(grep '^/var' "$WORK/relay.files" || true)"
check "program package leaves the relay out" "" "$(grep 'nookling-relay' "$WORK/program.files" || true)"

# `cmake --install` without a component gives the program's tree alone: the package's files
# under /usr, less the Debian documents.
cmake --install "$BUILD" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; exit 1; }
check "cmake --install lays out the program's files" \
  "$(grep -v -e '/$' -e '^/usr/share/doc/' -e '^/usr/share/lintian/' "$WORK/program.files" | sed 's|^/usr/||' | sort | xargs)" \
  "$(cd "$WORK/prefix" && find . -type f | sed 's|^\./||' | sort | xargs)"

dpkg-deb -x "$PROGRAM_DEB" "$WORK/extract"
desktop="$WORK/extract/usr/share/applications/$APP_ID.desktop"
metainfo="$WORK/extract/usr/share/metainfo/$APP_ID.metainfo.xml"
check "desktop entry validates" "" "$(desktop-file-validate "$desktop" 2>&1)"
appstream_status=0
appstreamcli validate --no-net "$metainfo" >"$WORK/appstream.log" 2>&1 || appstream_status=$?
check "AppStream metadata validates" "0" "$appstream_status"
[ "$appstream_status" -eq 0 ] || cat "$WORK/appstream.log"
check "desktop entry names the icon" "$APP_ID" "$(sed -n 's/^Icon=//p' "$desktop")"
check "desktop entry starts the installed program" "nookling" "$(sed -n 's/^Exec=//p' "$desktop")"
check "metadata launches the desktop entry" "$APP_ID.desktop" \
  "$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")"
check "metadata carries the package version" "$VERSION" \
  "$(sed -n 's|.*<release version="\([^"]*\)".*|\1|p' "$metainfo")"

if [ "$failed" -ne 0 ]; then echo "$passed passed, $failed failed"; exit 1; fi

# ---- 2. Install and run them in a throw-away copy of this machine.
if [ "$(id -u)" -ne 0 ]; then
  echo "$passed passed; SKIP: installing the packages into a throw-away root needs root"
  exit 77
fi
mkdir -p "$WORK/root" "$WORK/upper" "$WORK/overlay-work"
# Some machines (containers without the right to mount) cannot make the throw-away copy.
if ! unshare --mount --net --pid --fork --propagation private bash -c \
     'mount -t overlay overlay -o "lowerdir=/,upperdir=$1/upper,workdir=$1/overlay-work" "$1/root" && umount "$1/root"' \
     _ "$WORK" 2>"$WORK/unshare.log"; then
  echo "$passed passed; SKIP: this machine does not allow a private overlay of / ($(head -c 200 "$WORK/unshare.log"))"
  exit 77
fi
inner_status=0
unshare --mount --net --pid --fork --kill-child --propagation private bash -euo pipefail -c '
  work=$1; shift
  mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/overlay-work" "$work/root"
  mount --rbind /dev "$work/root/dev"
  mount -t proc proc "$work/root/proc"
  mount -t sysfs sysfs "$work/root/sys"
  mount -t tmpfs -o mode=755 tmpfs "$work/root/run"
  exec chroot "$work/root" bash "$@"
' _ "$WORK" "$HERE/installed_packages_check.sh" "$WORK" "$PROGRAM_DEB" "$RELAY_DEB" "$PROBE" || inner_status=$?
check "installed packages work" "0" "$inner_status"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
