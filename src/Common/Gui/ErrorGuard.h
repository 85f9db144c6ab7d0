// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way into a user action: an error that ends the action is shown in the standard
// error box and the program carries on. Qt lets no exception cross its event loop.

#include "Common/CodePage.h"
#include "Common/Gui/MessageBoxes.h"
#include "Common/Gui/RecordText.h"
#include "Common/ReminderTable.h"

#include <exception>
#include <utility>

namespace Gui {

// Runs the action; returns false when it ended with an error (already shown).
template <class Action>
bool Guarded(Action&& action)
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const Common::EDataFileChanged& e) {
        ShowMessage(FromRecord(e.what()));   // nothing failed: the file was another's to change
    } catch (const Common::EUnstorableText& e) {
        ShowError(QString::fromUtf8(e.what()));   // it names characters no record text can hold
    } catch (const std::exception& e) {
        ShowError(FromRecord(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace Gui
