// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One two-way sync of the reminder table with a CalDAV calendar collection: read both sides,
// decide each reminder, write to the server with preconditions, then save the data file
// once, all or nothing.

#include "Common/ReminderIdentity.h"
#include "Common/ReminderTable.h"
#include "Sync/CalDavClient.h"

#include <map>
#include <string>
#include <vector>

namespace Sync {

// How the user settles a reminder changed on both sides.
enum class Keep { Quorvel, Server, Both };

struct SyncConflict {
    Common::Identity id = 0;
    std::string text;   // the reminder's text, UTF-8
};

struct SyncSummary {
    int addedHere = 0, addedThere = 0, updatedHere = 0, updatedThere = 0, deletedHere = 0, deletedThere = 0;
    std::vector<SyncConflict> conflicts;
    std::vector<std::string> lines;   // events no reminder can hold, reminders no calendar can
    std::string backup;               // the copy of the data file kept before the sync, if one was
};

// "2 added here, 1 added there, 0 updated here, 0 updated there, 0 deleted here, 0 deleted
// there, 0 conflicts"
std::string SummaryLine(const SyncSummary& summary);

// Between the steps of a sync: when the session is ending (SIGTERM, SIGHUP), throws ESyncError
// saying how far the sync came. Nothing stops a save or a write to the server half-way.
void StopIfSessionEnds(int writesDone);

// Syncs the data file (loaded here) with the collection. Throws ESyncError for a server that
// fails, EInOutError and EDataFileChanged from the data file; the data file is then as it was.
SyncSummary RunSync(Common::DataFile& file, CalDavClient& client, const QUrl& collection,
                    const std::map<Common::Identity, Keep>& keep);

} // namespace Sync
