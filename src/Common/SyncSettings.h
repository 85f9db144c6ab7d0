// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which calendar a data file syncs with, and what both sides last agreed on: two small text
// files per data file under $XDG_CONFIG_HOME/quorvel/. No password is ever among them.

#include "Common/ReminderIdentity.h"

#include <map>
#include <optional>
#include <string>

namespace Common {

struct SyncSettings {
    std::string url;    // the calendar collection, or the address it was found from
    std::string user;   // empty: the server asks for none
};

// What both sides last agreed on for one reminder.
struct SyncItem {
    std::string uid;           // the event's UID on the server (another client's, for its events)
    std::string href;
    std::string etag;
    std::string fingerprint;
};

struct SyncState {
    std::string collection;              // the collection this state belongs to
    std::string syncToken;
    std::map<Identity, SyncItem> items;  // by reminder
};

// "$XDG_CONFIG_HOME/quorvel/sync-HASH" (~/.config when unset), HASH naming the data file by
// its full path; the settings are STEM.conf, the state STEM.state.
std::string SyncFileStem(const std::string& dataFile);

// Nothing when the data file has no calendar set. Throws EInOutError.
std::optional<SyncSettings> LoadSyncSettings(const std::string& dataFile);
// Makes the folder when needed. Throws EInOutError.
void SaveSyncSettings(const std::string& dataFile, const SyncSettings& settings);

// An empty state when there is none yet, or when the file is damaged: a first sync again
// compares every item and loses nothing.
SyncState LoadSyncState(const std::string& dataFile);
void SaveSyncState(const std::string& dataFile, const SyncState& state);

} // namespace Common
