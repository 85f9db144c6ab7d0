// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/SyncDecision.h"

namespace Common {

SyncAction DecideSync(const SyncSides& s)
{
    const bool here = s.here.has_value();
    const bool there = s.there.has_value();
    if (!s.agreed) {
        if (here && there) {
            // Both hold the item with no agreement: a sync that was stopped after its write,
            // or state that was lost. The same content is agreement; anything else is a conflict.
            if (!s.there->fingerprint)
                return SyncAction::Fetch;
            return *s.there->fingerprint == *s.here ? SyncAction::Unchanged : SyncAction::Conflict;
        }
        if (here)
            return SyncAction::PushNew;
        return there ? SyncAction::PullNew : SyncAction::Forget;
    }

    const SyncAgreement& agreed = *s.agreed;
    const bool changedHere = here && *s.here != agreed.fingerprint;
    // A new ETag on the same content (a server that rewrote it) is no change.
    bool changedThere = false;
    if (there && s.there->etag != agreed.etag) {
        if (!s.there->fingerprint)
            return SyncAction::Fetch;
        changedThere = *s.there->fingerprint != agreed.fingerprint;
    }

    if (!here && !there)
        return SyncAction::Forget;
    if (!there)
        return changedHere ? SyncAction::Conflict : SyncAction::DeleteHere;
    if (!here)
        return changedThere ? SyncAction::Conflict : SyncAction::DeleteThere;
    if (changedHere && changedThere)
        return s.there->fingerprint == s.here ? SyncAction::Unchanged : SyncAction::Conflict;
    if (changedHere)
        return SyncAction::PushChange;
    return changedThere ? SyncAction::PullChange : SyncAction::Unchanged;
}

} // namespace Common
