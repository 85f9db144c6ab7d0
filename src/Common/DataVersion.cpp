// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/DataVersion.h"

namespace Common {

const std::uint8_t ProgramMajorVersion = QUORVEL_VERSION_MAJOR;
std::int32_t DataVersion = 0;

} // namespace Common
