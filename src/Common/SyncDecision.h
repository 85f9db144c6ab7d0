// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a two-way sync does with one item, decided from three states: as both sides last
// agreed, as it is here, as it is there. Pure: the network layer only carries it out.

#include <optional>
#include <string>

namespace Common {

// What both sides last agreed on for one item.
struct SyncAgreement {
    std::string href;          // the server's resource
    std::string etag;          // its ETag when both sides were the same
    std::string fingerprint;   // the content both sides held then
};

// The item on the server: its ETag, and the fingerprint of its content when that was fetched
// (an ETag equal to the agreed one needs no fetch).
struct SyncRemote {
    std::string etag;
    std::optional<std::string> fingerprint;
};

struct SyncSides {
    std::optional<SyncAgreement> agreed;
    std::optional<std::string> here;     // the fingerprint of the item here, when it exists here
    std::optional<SyncRemote> there;
};

enum class SyncAction {
    Unchanged,     // nothing to carry over; the agreement (re)states what both hold
    PushNew,       // PUT with If-None-Match: *
    PushChange,    // PUT with If-Match: the agreed ETag
    PullNew,       // make the item here from the server's
    PullChange,    // replace the item here by the server's
    DeleteHere,
    DeleteThere,   // DELETE with If-Match: the agreed ETag
    Forget,        // gone on both sides: drop the agreement
    Conflict,      // changed on both sides, or changed on one and deleted on the other
    Fetch,         // the server's content must be read before anything can be decided
};

SyncAction DecideSync(const SyncSides& sides);

} // namespace Common
