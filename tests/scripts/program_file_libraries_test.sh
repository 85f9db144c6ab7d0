#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The program file links the C++ library alone (and a sanitizer's runtime): --notify with
# nothing due and --version must not pay for loading Qt or libical, which its private library
# holds. Usage: program_file_libraries_test.sh PROGRAM LIBRARY
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
extra=$(needed "$1" | grep -vE '^lib(c|m|stdc\+\+|gcc_s|dl|asan|ubsan)\.so')
if [ -n "$extra" ]; then
  echo "$1 links more than the C++ library:"
  echo "$extra"
  exit 1
fi
# What the window part needs comes with the library.
needed "$2" | grep -q '^libQt6Widgets\.so' || { echo "$2 does not link Qt Widgets"; exit 1; }
