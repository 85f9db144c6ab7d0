#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# dunst's context menu for the tests: given the notice's actions, one a line, chooses "Later".
grep -m 1 '^#Later '
