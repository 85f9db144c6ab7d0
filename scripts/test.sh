#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Quorvel with its tests and runs every test, headless; then
# builds the Debian package and has lintian and hardening-check judge it; then the same suite
# built with AddressSanitizer and UndefinedBehaviorSanitizer; then every fuzz target for a few
# seconds (QUORVEL_FUZZ_SECONDS, 10 by default) on a copy of its starting inputs.
# Every tree here keeps its assertions and treats a compiler warning as an error.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
# A second run must find everything: a name dpkg never reports installed would reinstall forever.
again=$(scripts/install-deps.sh --test)
[ -z "$again" ] || { echo "scripts/install-deps.sh still finds packages missing: $again"; exit 1; }
export QT_QPA_PLATFORM=offscreen
# The trees this script makes are built by Ninja; one that make built before stays make's.
export CMAKE_GENERATOR=Ninja
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Each stage's heading, and the time the one before took, so the whole stays within CI's budget.
stage() {
  [ -z "${stage_name-}" ] || echo "== $stage_name took $((SECONDS - stage_start)) s"
  stage_name=$1 stage_start=$SECONDS
  [ -z "$1" ] || echo "== $1"
}

stage "Test suite"
strict=(-DQUORVEL_ASSERTIONS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
# The test trees compile the program's layers in unity files; the package builds file by file, as
# users build it, which also shows that each file includes what it uses.
unity=(-DQUORVEL_UNITY_BUILD=ON)
# Optimised once (-O1), which fortified calls and the optimiser's warnings need, and without
# debug information, which nothing here reads: it builds in 60 % of the time of -O2 -g.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DQUORVEL_BUILD_TESTS=ON \
  "${unity[@]}" "${strict[@]}"
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs" | tee "$logs/suite.log"

stage "Debian package"
# Built as users build it, without tests or test hooks, hardened and optimised.
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF \
  -DQUORVEL_TEST_HOOK=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build-package -j"$jobs"
rm -f build-package/quorvel_*.deb
(cd build-package && cpack -G DEB)
deb=$(echo build-package/quorvel_*.deb)
# Errors and warnings both fail; what remains is overridden in dist/lintian-overrides.
lintian --fail-on error,warning --display-info "$deb"
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | awk '{print $1}' | sort)
dups=$(uniq -d <<<"$depends")
[ -z "$dups" ] || { echo "Depends names a package twice: $dups"; exit 1; }
rm -rf build-package/unpacked && dpkg-deb -x "$deb" build-package/unpacked
# Debian 12's own C start-up files carry no control-flow marks, so no program linked there
# passes that one check; every other one must pass.
private_libraries=(build-package/unpacked/usr/lib/*/quorvel/libquorvel-*.so)
hardening-check --nocfprotection build-package/unpacked/usr/bin/quorvel "${private_libraries[@]}" \
  build-package/unpacked/usr/libexec/quorvel/quorvel-sync
# The test hooks that play the user and another client stay out of what users install.
if grep -q QUORVEL_TEST_ build-package/unpacked/usr/bin/quorvel "${private_libraries[@]}" \
   build-package/unpacked/usr/libexec/quorvel/quorvel-sync; then
  echo "The packaged program carries a test hook"; exit 1
fi
package_checks=4
# The user units as packaged, each naming the program of the unpacked package.
if systemd-analyze --version >/dev/null 2>&1; then
  units=build-package/units
  rm -rf "$units" && mkdir -p "$units"
  for unit in build-package/unpacked/usr/lib/systemd/user/quorvel-notify.*; do
    sed "s|=/usr/bin/quorvel |=$PWD/build-package/unpacked/usr/bin/quorvel |" "$unit" >"$units/${unit##*/}"
  done
  man=(--man=no)
  command -v man >/dev/null && man=()
  MANPATH=$PWD/build-package/unpacked/usr/share/man systemd-analyze verify "${man[@]}" "$units"/quorvel-notify.*
  package_checks=$((package_checks + 1))
else
  echo "SKIP: systemd-analyze cannot run here, so the user units are not verified"
fi

stage "Test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
# Any report ends the test process with a failure, so ctest fails. Leaks are detected; the
# suppressions name only libraries under Qt: caches they keep until exit, and one strict string
# check that a correct strndup() of theirs trips.
asan="halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export ASAN_OPTIONS="$asan:suppressions=$PWD/scripts/asan.supp"
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitizer.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Unoptimised: it builds in far less time than an optimised tree, and the sanitizers miss nothing
# at -O0. Line tables (-g1) are all the debug information their reports read.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DQUORVEL_BUILD_TESTS=ON \
  -DQUORVEL_SANITIZE=ON "${unity[@]}" "${strict[@]}"
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" | tee "$logs/sanitize.log"

stage "Fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQUORVEL_CORE_ONLY=ON -DQUORVEL_BUILD_FUZZ=ON \
  -DQUORVEL_BUILD_TESTS=OFF "${strict[@]}"
cmake --build build-fuzz -j"$jobs"
seconds=${QUORVEL_FUZZ_SECONDS:-10}
artifacts=$PWD/build-fuzz/artifacts
mkdir -p "$artifacts"
# Each target runs single-threaded on a copy of its starting inputs, as many at once as there are
# cores. A failed property or a sanitizer report stops the fuzzer with a non-zero status and
# leaves the input in build-fuzz/artifacts/.
fuzz() {
  local target=$1 name work status=0
  name=$(basename "$target")
  work=$PWD/build-fuzz/corpus-run/$name
  rm -rf "$work" && mkdir -p "$work" && cp fuzz/corpus/"$name"/* "$work"/ \
    && "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
         -artifact_prefix="$artifacts/$name-" "$work" >"$logs/fuzz-$name.out" 2>&1 || status=$?
  echo "$status" >"$logs/fuzz-$name.status"
}
targets=$(find build-fuzz/fuzz -maxdepth 1 -type f -executable -name 'fuzz_*' | sort)
for target in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz "$target" &
done
wait
fuzzed=0 fuzz_failed=
for target in $targets; do
  name=$(basename "$target")
  echo "-- $name for ${seconds}s"
  tail -n 12 "$logs/fuzz-$name.out"
  [ "$(cat "$logs/fuzz-$name.status")" = 0 ] || fuzz_failed+=" $name"
  fuzzed=$((fuzzed + 1))
done
[ -z "$fuzz_failed" ] || { echo "Fuzzing found a failure in:$fuzz_failed"; exit 1; }

stage ""
echo "== All stages took $SECONDS s"

# Every stage above stops the script on its first failure, so reaching here means all passed.
total=$(grep -h -oE 'tests failed out of [0-9]+' "$logs"/*.log | awk '{n += $NF} END {print n + 0}')
skipped=$(cat "$logs"/*.log | grep -cE '^[[:space:]]+[0-9]+ - .*\(Skipped\)$' || true)
echo "Summary: $((total - skipped + fuzzed + package_checks)) passed, 0 failed, $skipped skipped"
