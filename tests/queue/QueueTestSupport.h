// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace TestSupport {

class PrivateCups;

// The scheduler main() started for this run; null while tests are only listed.
inline PrivateCups* TheQueue = nullptr;

} // namespace TestSupport
