// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/SharedState.h"

namespace Common {

// Defines the one shared copy of the dialog outcomes and creation flags; at start every flag is
// clear.
std::uint8_t EditCancelled = ecStore;
std::uint8_t DelResult = drKeep;
std::uint8_t CurResult = crNone;

bool Form2Created = false;
bool Form3Created = false;
bool FormEditCreated = false;
bool FormAddCreated = false;
bool AboutBoxCreated = false;

} // namespace Common
