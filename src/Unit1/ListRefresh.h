// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the one refresh after a change needs to know: anything that may change the table (a
// command, the check run, an import, the date change, a sync) ends with TfrmGrid::Refresh.

namespace Unit1 {

// How the table stands towards the data file once the change is made.
enum class TableState {
    Saved,     // the file holds the table (the change saved it)
    Unsaved,   // the table holds a change the file lacks: the refresh saves it
    Stale,     // slots may be marked deleted or left unsaved: the table is loaded from the file again
};

struct ListRefresh {
    TableState table = TableState::Saved;
    // The one slot the change touched, 0 for any number. When every listed row keeps its slot,
    // only that slot's row is rebuilt.
    int slot = 0;
    // The row selected afterwards, kept when the list got shorter than it (the new last row);
    // CurRec follows it. 0: the first row, with CurRec left alone.
    int row = 0;
    // What the change is called in "Undo <what>"; nothing for what is no change of the user's
    // (a reload). A change of the file with no name came from outside and empties the history.
    const char* undo = nullptr;
};

} // namespace Unit1
