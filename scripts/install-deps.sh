#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the program and its tests need and the
# machine lacks. Runs apt-get through sudo when not root.
set -euo pipefail

packages=(
  # build
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # fuzzing with libFuzzer
  clang libclang-rt-dev
  # fonts the forms and printouts name, or their substitutes
  fonts-dejavu-core        # "MS Sans Serif", "PrimaSans BT"
  fonts-liberation2        # "Times New Roman", "Arial"
  fonts-urw-base35         # "Black Chancery" (Z003, a chancery face)
  fonts-comic-neue         # "Comic Sans MS"
  # the benchmark script's ratio table
  python3
  # tests: reading printed PDFs, validating desktop files
  poppler-utils desktop-file-utils appstream
  # tests: typed dates under generated locales
  locales
  # tests: a private print queue (cupsd, lpadmin, the pdftopdf filter)
  cups-daemon cups-client cups-filters
  # desktop integration: icon sizes rendered from the SVG, the Debian package's dependencies
  librsvg2-bin dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
