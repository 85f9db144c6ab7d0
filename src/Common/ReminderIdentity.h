// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Each reminder's identity: a 40-bit number kept in the record's alignment bytes (offsets
// 77-79 low bytes first, then 382-383), which stays with the reminder through edits, sorting,
// acknowledging and restarts. Other calendars know the reminder by the UID made from it.

#include "Common/Record.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Common {

using Identity = std::uint64_t;   // 0: none yet

constexpr Identity MaxIdentity = (Identity(1) << 40) - 1;

Identity IdentityOf(const TReminderRec& r);
void SetIdentity(TReminderRec& r, Identity id);

// Gives every live record that has no number of its own a fresh random one: a record with 0,
// or with the number of a live record before it. A number no other live record has is never
// changed. Gives the count of records numbered. The save calls this before writing.
int AssignIdentities(std::span<TReminderRec> records);

// True when every live record has a number no other live record has.
bool IdentitiesComplete(std::span<const TReminderRec> records);

class DataFile;
// Saves the file when a live record still lacks its number, so that no identity is handed to
// another calendar before it is in the data file. Throws what DataFile::save throws.
void SaveMissingIdentities(DataFile& file);

// "0123456789@quorvel": ten hex digits of the number.
std::string ReminderUid(Identity id);
// The number of a UID made by ReminderUid; nothing for any other UID.
std::optional<Identity> IdentityFromUid(std::string_view uid);

// The number of the reminder an event of another calendar becomes: the same for the same UID,
// so that importing that event again finds its reminder instead of adding a second.
Identity IdentityForForeignUid(std::string_view uid);

} // namespace Common
