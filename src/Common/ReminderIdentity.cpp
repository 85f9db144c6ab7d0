// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/ReminderIdentity.h"

#include "Common/ReminderTable.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <unordered_set>
#include <vector>

namespace Common {

namespace {

// Keeps a 40-bit number in five separate bytes of each record and converts it to and from a
// textual UID. AssignIdentities first asks IdentitiesComplete whether there is anything to do,
// then numbers just the live records lacking a unique value; both pass over deleted ones. Zero
// means no number, so neither the random generator nor the functions reading a UID yield it.
constexpr std::string_view UidSuffix = "@quorvel";
constexpr std::size_t UidDigits = 10;

Identity freshIdentity(const std::unordered_set<Identity>& taken)
{
    // Seeded once from the system: numbers must differ between files and runs, not repeat.
    static std::mt19937_64 generator{[] {
        std::random_device device;
        return (std::uint64_t(device()) << 32) ^ device();
    }()};
    std::uniform_int_distribution<Identity> any(1, MaxIdentity);
    Identity id;
    do
        id = any(generator);
    while (taken.contains(id));
    return id;
}

} // namespace

bool IdentitiesComplete(std::span<const TReminderRec> records)
{
    std::vector<Identity> ids;
    ids.reserve(records.size());
    for (const TReminderRec& r : records) {
        if (r.isDeleted())
            continue;
        const Identity id = IdentityOf(r);
        if (id == 0)
            return false;
        ids.push_back(id);
    }
    // Sorting brings equal numbers together, so comparing neighbours finds a duplicate.
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

Identity IdentityOf(const TReminderRec& r)
{
    return Identity(r.IdentityLow[0]) | Identity(r.IdentityLow[1]) << 8 | Identity(r.IdentityLow[2]) << 16
        | Identity(r.IdentityHigh[0]) << 24 | Identity(r.IdentityHigh[1]) << 32;
}

void SetIdentity(TReminderRec& r, Identity id)
{
    r.IdentityLow[0] = std::uint8_t(id);
    r.IdentityLow[1] = std::uint8_t(id >> 8);
    r.IdentityLow[2] = std::uint8_t(id >> 16);
    r.IdentityHigh[0] = std::uint8_t(id >> 24);
    r.IdentityHigh[1] = std::uint8_t(id >> 32);
}

int AssignIdentities(std::span<TReminderRec> records)
{
    if (IdentitiesComplete(records))
        return 0;
    std::unordered_set<Identity> taken;
    taken.reserve(records.size());
    // Collected before any numbering, so that a fresh number cannot equal one a later record
    // holds, which would then be renumbered too.
    for (const TReminderRec& r : records)
        if (!r.isDeleted())
            taken.insert(IdentityOf(r));
    std::unordered_set<Identity> kept;
    int assigned = 0;
    for (TReminderRec& r : records) {
        if (r.isDeleted())
            continue;
        const Identity id = IdentityOf(r);
        // The insert fails on a repeat: of two records numbered 7, the first keeps it and the
        // second goes on to a fresh one.
        if (id != 0 && kept.insert(id).second)
            continue;
        const Identity fresh = freshIdentity(taken);
        taken.insert(fresh);
        kept.insert(fresh);
        SetIdentity(r, fresh);
        ++assigned;
    }
    return assigned;
}

void SaveMissingIdentities(DataFile& file)
{
    // The numbering itself happens inside save(), through AssignIdentities.
    if (!IdentitiesComplete(file.usedSlots()))
        file.save();
}

std::string ReminderUid(Identity id)
{
    char text[UidDigits + 1];
    // The mask holds the text to ten digits, which the buffer just fits; 255 becomes "00000000ff".
    std::snprintf(text, sizeof text, "%010llx", static_cast<unsigned long long>(id & MaxIdentity));
    return text + std::string(UidSuffix);
}

std::optional<Identity> IdentityFromUid(std::string_view uid)
{
    if (uid.size() != UidDigits + UidSuffix.size() || !uid.ends_with(UidSuffix))
        return std::nullopt;
    Identity id = 0;
    for (const char c : uid.substr(0, UidDigits)) {
        // Uppercase digits are refused, so a number has one accepted spelling, the one ReminderUid
        // writes.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return std::nullopt;
        id = id << 4 | Identity(digit);
    }
    if (id == 0)
        return std::nullopt;
    return id;
}

Identity IdentityForForeignUid(std::string_view uid)
{
    // FNV-1a, folded to the identity's 40 bits.
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : uid) {
        // Without the cast, a byte above 127 could be sign-extended and change the upper bits of
        // the hash.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    // The top 24 bits are mixed into the low ones before the cut to 40; a result of 0 becomes 1.
    const Identity id = (h ^ (h >> 40)) & MaxIdentity;
    return id == 0 ? 1 : id;
}

} // namespace Common
