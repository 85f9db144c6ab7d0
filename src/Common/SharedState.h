#pragma once
// Outcome codes of the dialogs and the form-created flags, shared by every unit.

#include <cstdint>

namespace Common {

// Set by the edit form's buttons: 0 store the changes, 1 cancelled.
extern std::uint8_t EditCancelled;
// Set by the delete form's buttons (and cleared by the delete command): 0 keep, 4 delete.
extern std::uint8_t DelResult;
// Set by the current-reminder dialog's buttons: 1 acknowledge, 2 print, 3 edit, 4 ignore, 5 stop.
extern std::uint8_t CurResult;

// Each secondary form sets its flag when it is created; whoever is about to show one
// creates it first when its flag is clear.
extern bool Form2Created;
extern bool Form3Created;
extern bool FormEditCreated;
extern bool FormAddCreated;
extern bool AboutBoxCreated;

} // namespace Common
