#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, from Debian's packages, what the machine lacks: by default what building, packaging
# and running Quorvel needs; with --test also what the test command, the fuzzers and the
# benchmarks need. Runs apt-get (through sudo when not root) only when something is missing,
# and prints nothing when all is there.
#
# Every name is a real package, as dpkg-query reports it installed: a virtual name never shows
# as installed and would make every run install again.
set -euo pipefail

usage="Usage: scripts/install-deps.sh [--test]"
with_tests=false
case "${1-}" in
  "") ;;
  --test) with_tests=true ;;
  -h|--help) echo "$usage"; exit 0 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac

build=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  libical-dev
  # the sync's password in the desktop keyring
  libsecret-1-dev
  # fonts the forms and printouts name, or their substitutes
  fonts-dejavu-core        # "MS Sans Serif", "PrimaSans BT"
  fonts-liberation2        # "Times New Roman", "Arial"
  fonts-urw-base35         # "Black Chancery" (Z003, a chancery face)
  fonts-comic-neue         # "Comic Sans MS"
  # icon sizes rendered from the SVG; the Debian package's library dependencies, which cpack
  # finds with file and dpkg-shlibdeps
  librsvg2-bin dpkg-dev file
)

test=(
  # the test command's build tool, which keeps every core compiling to the end of a tree
  ninja-build
  libgtest-dev libgmock-dev libbenchmark-dev
  # fuzzing with libFuzzer
  clang libclang-rt-dev
  # validating the desktop files and the package; hardening-check is in devscripts
  desktop-file-utils appstream lintian devscripts
  # the benchmark script's ratio table; iCalendar files read back by an independent reader,
  # and imports compared with another calendar's view of the same file
  python3 python3-icalendar python3-dateutil python3-recurring-ical-events calcurse khal
  # Mozilla's calendar engine, which the export test installs from npm into the build tree
  nodejs
  # printing through a private CUPS server, and reading what it printed
  cups-daemon cups-client cups-bsd cups-filters ghostscript poppler-utils
  # window-manager tests on a private X server
  xvfb xauth x11-utils xdotool wmctrl openbox
  # desktop notifications through a real server on a private session bus; the user units
  # checked by systemd-analyze
  dunst dbus-daemon systemd
  # tests under other locales
  locales
  # CalDAV servers to sync with, another client, and a keyring on a private session bus
  radicale xandikos python3-caldav gnome-keyring dbus-daemon dbus-bin
)

# Node's own packages may bring npm with them; Debian's npm would clash with those.
command -v npm > /dev/null || test+=(npm)

wanted=("${build[@]}")
$with_tests && wanted+=("${test[@]}")
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
