// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Outcome codes of the dialogs and the form-created flags, shared by every unit.

#include <cstdint>

namespace Common {

// Set by the edit form: store the changes, or cancelled (its close box too).
extern std::uint8_t EditCancelled;
enum EditOutcome : std::uint8_t { ecStore = 0, ecCancelled = 1 };

// Set by the delete form's buttons (and cleared by the delete command).
extern std::uint8_t DelResult;
enum DeleteOutcome : std::uint8_t { drKeep = 0, drDelete = 4 };

// Set by the current-reminder dialog's buttons; the check run acts on it.
extern std::uint8_t CurResult;
enum CurrentOutcome : std::uint8_t { crNone = 0, crAcknowledge = 1, crPrint = 2, crEdit = 3, crIgnore = 4, crStop = 5 };

// Each secondary form sets its flag when it is created; whoever is about to show one
// creates it first when its flag is clear.
extern bool Form2Created;
extern bool Form3Created;
extern bool FormEditCreated;
extern bool FormAddCreated;
extern bool AboutBoxCreated;

} // namespace Common
