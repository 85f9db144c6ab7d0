// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/SyncDecision.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Common::SyncAction;
using Common::SyncAgreement;
using Common::SyncRemote;
using Common::SyncSides;

// The agreement is always href "a.ics", ETag "e1", content "A".
const SyncAgreement Agreed{"a.ics", "e1", "A"};

// Runs the sync decision over a table of situations, each made of what was last agreed, what is
// here and what is on the server. A row is turned into a SyncSides value and the returned action
// is compared with the expected one. Nothing is sent or stored, so the rows are independent and
// their order does not matter.
struct Case {
    const char* name;
    bool agreed;
    // No value means the reminder does not exist on this side.
    std::optional<std::string> here;
    // No value means it is absent there. A value whose second part is empty means that the ETag is
    // known but the content has not been fetched.
    std::optional<SyncRemote> there;
    SyncAction expected;
};

TEST(SyncDecision, EveryCombinationOfTheThreeStates)
{
    // A differing ETag alone does not prove a change. With "A" here, "e2" without content asks for
    // a fetch; once fetched, "A" gives Unchanged and "C" gives PullChange. With "B" here, "C"
    // there is a conflict, but "B" there is not, since both sides already match.
    const Case cases[] = {
        {"same on both sides", true, "A", SyncRemote{"e1", std::nullopt}, SyncAction::Unchanged},
        {"changed here", true, "B", SyncRemote{"e1", std::nullopt}, SyncAction::PushChange},
        {"changed there, not yet fetched", true, "A", SyncRemote{"e2", std::nullopt}, SyncAction::Fetch},
        {"changed there", true, "A", SyncRemote{"e2", "C"}, SyncAction::PullChange},
        {"new ETag on the agreed content", true, "A", SyncRemote{"e2", "A"}, SyncAction::Unchanged},
        {"new ETag on the agreed content, changed here", true, "B", SyncRemote{"e2", "A"}, SyncAction::PushChange},
        {"changed on both sides", true, "B", SyncRemote{"e2", "C"}, SyncAction::Conflict},
        {"changed on both sides the same way", true, "B", SyncRemote{"e2", "B"}, SyncAction::Unchanged},
        {"deleted there", true, "A", std::nullopt, SyncAction::DeleteHere},
        {"deleted there, changed here", true, "B", std::nullopt, SyncAction::Conflict},
        {"deleted here", true, std::nullopt, SyncRemote{"e1", std::nullopt}, SyncAction::DeleteThere},
        {"deleted here, ETag changed on the same content", true, std::nullopt, SyncRemote{"e2", "A"},
         SyncAction::DeleteThere},
        {"deleted here, changed there", true, std::nullopt, SyncRemote{"e2", "C"}, SyncAction::Conflict},
        {"deleted here, changed there, not yet fetched", true, std::nullopt, SyncRemote{"e2", std::nullopt},
         SyncAction::Fetch},
        {"deleted on both sides", true, std::nullopt, std::nullopt, SyncAction::Forget},
        {"new here", false, "A", std::nullopt, SyncAction::PushNew},
        {"new there", false, std::nullopt, SyncRemote{"e9", std::nullopt}, SyncAction::PullNew},
        {"on both sides without agreement, not yet fetched", false, "A", SyncRemote{"e9", std::nullopt},
         SyncAction::Fetch},
        // A sync killed after its PUT and before it kept the agreement converges.
        {"on both sides without agreement, the same", false, "A", SyncRemote{"e9", "A"}, SyncAction::Unchanged},
        {"on both sides without agreement, different", false, "A", SyncRemote{"e9", "C"}, SyncAction::Conflict},
        {"nowhere", false, std::nullopt, std::nullopt, SyncAction::Forget},
    };
    for (const Case& c : cases) {
        // Without an agreement the first side stays empty, so equal content is the only sign that
        // both sides match.
        const SyncSides sides{c.agreed ? std::optional(Agreed) : std::nullopt, c.here, c.there};
        EXPECT_EQ(Common::DecideSync(sides), c.expected) << c.name;
    }
}

} // namespace
