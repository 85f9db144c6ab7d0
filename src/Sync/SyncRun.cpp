// SPDX-License-Identifier: GPL-3.0-or-later
#include "Sync/SyncRun.h"

#include "Common/CalendarMapping.h"
#include "Common/CodePage.h"
#include "Common/Errors.h"
#include "Common/FileAccess.h"
#include "Common/ReminderTable.h"
#include "Common/SyncDecision.h"
#include "Common/SyncSettings.h"
#include "Common/TerminationSignals.h"

#include <QCryptographicHash>

#include <libical/ical.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <span>

namespace Sync {
namespace {

using namespace Common;

// A server resource as a reminder.
struct Event {
    QString href;
    QString etag;
    std::string uid;
    std::optional<TReminderRec> record;   // nothing: no reminder can hold it
    std::string fingerprint;
    std::vector<std::string> lines;       // what the mapping had to say about it
};

struct ComponentDeleter { void operator()(icalcomponent* c) const { icalcomponent_free(c); } };
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

icalcomponent* firstItem(icalcomponent* calendar)
{
    icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    return c ? c : icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT);
}

// The reminder as the event of one resource, under the given UID (another client's, for an
// event that client made).
std::string eventText(const TReminderRec& r, std::time_t stamp, const std::string& uid)
{
    const CalendarExport e = ExportCalendar(std::span(&r, 1), stamp);
    if (e.exported != 1)
        return {};
    Component calendar(icalparser_parse_string(e.text.c_str()));
    icalcomponent_set_uid(firstItem(calendar.get()), uid.c_str());
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    std::string result = text;
    icalmemory_free_buffer(text);
    return result;
}

// What a reminder holds as far as calendars see it: its event with a fixed identity and stamp,
// so that the same reminder always gives the same fingerprint, here and read back from there.
std::optional<std::string> fingerprintOf(TReminderRec r)
{
    SetIdentity(r, 1);
    const std::string text = eventText(r, 0, ReminderUid(1));
    if (text.empty())
        return std::nullopt;
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

Event eventOf(const FetchedResource& f)
{
    Event e{f.href, f.etag, {}, std::nullopt, {}, {}};
    Component calendar(icalparser_parse_string(f.data.constData()));
    if (calendar) {
        if (icalcomponent* item = firstItem(calendar.get()); item && icalcomponent_get_uid(item))
            e.uid = icalcomponent_get_uid(item);
    }
    try {
        CalendarImport imported = ParseCalendar(f.data.toStdString(), f.href.toStdString());
        e.lines = imported.lines;
        if (!imported.reminders.empty() && !e.uid.empty()) {
            e.record = imported.reminders.front();
            SetIdentity(*e.record, 0);
            e.record->Deleted = 0;
            if (const auto fp = fingerprintOf(*e.record))
                e.fingerprint = *fp;
            else
                e.record.reset();
        }
    } catch (const ECalendarError& error) {
        e.lines = {error.what()};
    }
    return e;
}

std::string quotedText(const TReminderRec& r)
{
    std::u32string text;
    for (const char b : r.ReminderText.view())
        text += CharFromByte(static_cast<unsigned char>(b));
    // Appended, not "\"" + ...: GCC 12 mis-warns on that at -O3.
    std::string quoted(1, '"');
    quoted.append(ToUtf8(text)).append(1, '"');
    return quoted;
}

#ifdef QUORVEL_TEST_HOOK
// Tests play another client between the reading and the first write, and stop a sync part-way.
void testHookBeforeWrite(int writesDone)
{
    const char* before = std::getenv("QUORVEL_TEST_BEFORE_WRITE");
    if (before && writesDone == 0 && std::system(before) != 0)
        std::abort();
    const char* kill = std::getenv("QUORVEL_TEST_KILL_BEFORE_WRITE");
    if (kill && writesDone == std::atoi(kill))
        ::raise(SIGKILL);
}
#endif

struct Step {
    Identity id = 0;
    SyncAction action = SyncAction::Unchanged;
    QString href;
    QString etag;                 // the write's precondition
    const Event* event = nullptr; // what a pull takes
    bool done = false;            // carried out on the server, or left for the next sync
};


// One sync, step by step: read the server, decide each reminder, write to the server, then
// change the table and save it once. What one step finds, the next takes up.
class TwoWaySync {
public:
    TwoWaySync(DataFile& file, CalDavClient& client, const QUrl& collection)
        : file_(file), table_(file.table), count_(file.recCount), client_(client), collection_(collection)
    {
    }

    SyncSummary run(const std::map<Identity, Keep>& keep)
    {
        loadHere();
        fetchServerSide();
        pairBothSides();
        decide(keep);
        StopIfSessionEnds(0);
        checkBoundsAndKeepACopy();
        addKeptBothCopies();
        applyToServer();
        if (applyToTable())
            file_.save();
        rememberAgreement();
        return summary_;
    }

private:
    // The server's side of a reminder known there.
    struct There {
        QString href, etag;
        const Event* event = nullptr;   // nothing: unchanged since the agreement, so not read
    };

    void loadHere()
    {
        count_ = 0;
        // A file that appears while the server is read is another program's: the save says so.
        file_.loadIfPresent();
        identitiesAdded_ = AssignIdentities(std::span(table_.data(), std::size_t(count_))) > 0;
        const std::string collectionText = collection_.toString().toStdString();
        state_ = LoadSyncState(file_.name);
        if (state_.collection != collectionText)
            state_ = SyncState{collectionText, {}, {}};
    }

    // The server's ETags, from its changes since the last sync where it keeps them, and the
    // events changed since the agreement. Nothing is written before all of it is in.
    void fetchServerSide()
    {
        std::optional<CollectionChanges> changes;
        if (!state_.syncToken.empty())
            changes = client_.ChangesSince(collection_, QString::fromStdString(state_.syncToken));
        if (changes) {
            for (const auto& [id, item] : state_.items)
                there_[QString::fromStdString(item.href)] = QString::fromStdString(item.etag);
            for (const QString& href : changes->deleted)
                there_.erase(href);
            for (const Resource& r : changes->changed)
                there_[r.href] = r.etag;
            token_ = changes->syncToken;
        } else {
            CollectionListing listing = client_.List(collection_);
            for (const Resource& r : listing.resources)
                there_[r.href] = r.etag;
            token_ = listing.syncToken;
        }
        if (there_.size() > std::size_t(MaxReminders))
            throw ESyncError("the calendar holds " + std::to_string(there_.size()) + " events, more than the "
                             + std::to_string(MaxReminders) + " reminders Quorvel keeps; nothing was changed");

        for (const auto& [id, item] : state_.items)
            byHref_[QString::fromStdString(item.href)] = id;
        std::vector<QString> wanted;
        for (const auto& [href, etag] : there_) {
            const auto known = byHref_.find(href);
            if (known == byHref_.end() || state_.items[known->second].etag != etag.toStdString())
                wanted.push_back(href);
        }
        for (const FetchedResource& f : client_.Fetch(collection_, wanted))
            fetched_.emplace(f.href, eventOf(f));
    }

    // Each reminder here by its identity, and each event there with the reminder it belongs to,
    // or as new.
    void pairBothSides()
    {
        for (int slot = 1; slot <= count_; ++slot)
            if (!table_[slot].isDeleted())
                slotOf_[IdentityOf(table_[slot])] = slot;
        for (const auto& [href, etag] : there_) {
            const auto f = fetched_.find(href);
            const Event* event = f == fetched_.end() ? nullptr : &f->second;
            if (event && !event->record)
                continue;   // nothing a reminder can hold (a cancelled event, a to-do without a date)
            if (const auto known = byHref_.find(href); known != byHref_.end()) {
                thereOf_[known->second] = {href, etag, event};
                continue;
            }
            if (!event)
                continue;   // gone between the listing and the reading
            // An event of ours (a sync stopped before it kept its agreement, another computer's
            // Quorvel) or one the server moved to another href.
            Identity id = IdentityFromUid(event->uid).value_or(0);
            for (const auto& [agreedId, item] : state_.items)
                if (item.uid == event->uid)
                    id = agreedId;
            if (id != 0 && !thereOf_.count(id) && (slotOf_.count(id) || state_.items.count(id)))
                thereOf_[id] = {href, etag, event};
            else
                newThere_.push_back(event);
        }
    }

    void decide(const std::map<Identity, Keep>& keep)
    {
        std::set<Identity> ids;
        for (const auto& [id, item] : state_.items)
            ids.insert(id);
        for (const auto& [id, slot] : slotOf_)
            ids.insert(id);
        for (const auto& [id, t] : thereOf_)
            ids.insert(id);
        for (const Identity id : ids)
            if (const auto step = decideOne(id, keep))
                steps_.push_back(*step);
        for (const Event* event : newThere_)
            steps_.push_back({0, SyncAction::PullNew, event->href, event->etag, event});
    }

    // What becomes of one reminder, from its agreement and its two sides; nothing for one this
    // sync leaves alone.
    std::optional<Step> decideOne(Identity id, const std::map<Identity, Keep>& keep)
    {
        SyncSides sides;
        const auto agreed = state_.items.find(id);
        if (agreed != state_.items.end())
            sides.agreed = SyncAgreement{agreed->second.href, agreed->second.etag, agreed->second.fingerprint};
        const auto slot = slotOf_.find(id);
        if (slot != slotOf_.end()) {
            const auto fp = fingerprintOf(table_[slot->second]);
            if (!fp) {
                summary_.lines.push_back("Left out " + quotedText(table_[slot->second])
                                         + ": its dates cannot go into a calendar");
                return std::nullopt;
            }
            sides.here = hereFingerprint_[id] = *fp;
        }
        const auto t = thereOf_.find(id);
        const There* there = t != thereOf_.end() ? &t->second : nullptr;
        if (there)
            sides.there = SyncRemote{there->etag.toStdString(),
                                     there->event ? std::optional(there->event->fingerprint) : std::nullopt};

        Step step{id, DecideSync(sides), {}, {}, there ? there->event : nullptr};
        if (agreed != state_.items.end()) {
            step.href = QString::fromStdString(agreed->second.href);
            step.etag = QString::fromStdString(agreed->second.etag);
        }
        if (there) {
            step.href = there->href;
            if (step.action != SyncAction::PushChange)
                step.etag = there->etag;
        }
        if (step.action == SyncAction::Conflict)
            settleConflict(step, keep, slot != slotOf_.end() ? slot->second : 0, there);
        if (step.action == SyncAction::Fetch)
            return std::nullopt;   // gone between the listing and the reading: the next sync looks again
        return step;
    }

    // A reminder changed on both sides goes as the user said; without a word, the summary names
    // it and neither side changes.
    void settleConflict(Step& step, const std::map<Identity, Keep>& keep, int slot, const There* there)
    {
        const auto choice = keep.find(step.id);
        const bool isHere = slot != 0, isThere = there != nullptr;
        if (choice == keep.end()) {
            summary_.conflicts.push_back({step.id, isHere ? quotedText(table_[slot]) : quotedText(*there->event->record)});
        } else if (choice->second == Keep::Quorvel || (choice->second == Keep::Both && !isThere)) {
            step.action = !isHere ? SyncAction::DeleteThere : isThere ? SyncAction::PushChange : SyncAction::PushNew;
            step.etag = isThere ? there->etag : QString();
        } else {
            step.action = !isThere ? SyncAction::DeleteHere : isHere ? SyncAction::PullChange : SyncAction::PullNew;
            if (choice->second == Keep::Both && isHere)
                keptBoth_.push_back(slot);
        }
    }

    // Within the table's bounds before anything changes, and a copy of the file as it was
    // before anything deletes or replaces a reminder in it.
    void checkBoundsAndKeepACopy()
    {
        int live = int(slotOf_.size()) + int(keptBoth_.size());
        bool replaces = false;
        for (const Step& s : steps_) {
            live += s.action == SyncAction::PullNew ? 1 : s.action == SyncAction::DeleteHere ? -1 : 0;
            replaces |= s.action == SyncAction::PullChange || s.action == SyncAction::DeleteHere;
        }
        if (live > MaxReminders)
            throw ESyncError("the calendar would take Quorvel past " + std::to_string(MaxReminders) + " reminders ("
                             + std::to_string(live) + "); nothing was changed");

        if (replaces && FileExists(file_.name)) {
            const FileContents before = ReadBounded(file_.name, std::size_t(MaxReminders + 1) * RecordSize);
            if (before.readError != 0)
                throw EInOutError::fromErrno(before.readError);
            summary_.backup = file_.name + ".before-sync";
            AtomicWriter(summary_.backup).replace(before.bytes);
        }
    }

    // "Keep both": Quorvel's version stays here as a new reminder that goes to the server as a
    // new event, and the server's takes the old one's place.
    void addKeptBothCopies()
    {
        // A reminder's identity goes to the server only once the data file holds it, so that a
        // sync stopped half-way finds the same reminder under the same UID next time.
        if (identitiesAdded_)
            file_.save();
        if (keptBoth_.empty())
            return;
        for (const int slot : keptBoth_) {
            table_[++count_] = table_[slot];
            SetIdentity(table_[count_], 0);
        }
        AssignIdentities(std::span(table_.data(), std::size_t(count_)));
        for (int slot = count_ - int(keptBoth_.size()) + 1; slot <= count_; ++slot) {
            const Identity id = IdentityOf(table_[slot]);
            slotOf_[id] = slot;
            hereFingerprint_[id] = *fingerprintOf(table_[slot]);
            steps_.push_back({id, SyncAction::PushNew, {}, {}, nullptr});
        }
    }

    // Each write on its precondition. A 412 is read again and decided again; it is never
    // written over.
    void applyToServer()
    {
        now_ = std::time(nullptr);
        try {
            for (Step& s : steps_)
                if (s.action == SyncAction::PushNew || s.action == SyncAction::PushChange
                    || s.action == SyncAction::DeleteThere)
                    write(s);
        } catch (...) {
            // What was written stays agreed, so that the next sync does not take it for a change.
            state_.syncToken.clear();
            SaveSyncState(file_.name, state_);
            throw;
        }
    }

    void write(Step& s)
    {
        const bool push = s.action != SyncAction::DeleteThere;
        const auto agreed = state_.items.find(s.id);
        const std::string uid = agreed != state_.items.end() ? agreed->second.uid
                              : s.event                      ? s.event->uid
                                                             : ReminderUid(s.id);
#ifdef QUORVEL_TEST_HOOK
        testHookBeforeWrite(writes_);
#endif
        StopIfSessionEnds(writes_);
        ++writes_;
        WriteResult result;
        if (push) {
            if (s.href.isEmpty())
                s.href = collection_.path(QUrl::FullyDecoded) + QString::fromStdString(uid) + QStringLiteral(".ics");
            const std::string text = eventText(table_[slotOf_[s.id]], now_, uid);
            result = client_.Put(collection_, s.href, QByteArray::fromStdString(text),
                                 s.action == SyncAction::PushNew ? QString() : s.etag);
        } else {
            result = client_.Delete(collection_, s.href, s.etag);
        }
        if (result.preconditionFailed) {
            lookAgain(s, agreed);
            return;
        }
        if (s.action == SyncAction::DeleteThere) {
            state_.items.erase(s.id);
            ++summary_.deletedThere;
        } else {
            agree(s.id, uid, s.href, result.etag, hereFingerprint_[s.id]);
            ++(s.action == SyncAction::PushNew ? summary_.addedThere : summary_.updatedThere);
        }
        s.done = true;
    }

    // The server's copy changed meanwhile (a 412): decided again from what it is now.
    void lookAgain(Step& s, std::map<Identity, SyncItem>::iterator agreed)
    {
        const std::vector<FetchedResource> now = client_.Fetch(collection_, {s.href});
        SyncSides sides;
        if (agreed != state_.items.end())
            sides.agreed = SyncAgreement{agreed->second.href, agreed->second.etag, agreed->second.fingerprint};
        if (slotOf_.count(s.id) && s.action != SyncAction::DeleteThere)
            sides.here = hereFingerprint_[s.id];
        const Event* event = nullptr;
        if (!now.empty() && (event = &reread_.emplace_back(eventOf(now.front())))->record)
            sides.there = SyncRemote{event->etag.toStdString(), event->fingerprint};
        const SyncAction again = DecideSync(sides);
        s.event = event;
        s.etag = event ? event->etag : QString();
        if (again == SyncAction::PullChange || again == SyncAction::PullNew || again == SyncAction::DeleteHere) {
            s.action = again;
        } else if (again == SyncAction::Unchanged && event) {
            agree(s.id, event->uid, s.href, event->etag, event->fingerprint);
            s.done = true;
        } else if (again == SyncAction::Forget) {
            state_.items.erase(s.id);
            s.done = true;
        } else {
            // A conflict now, or a write again: neither side changes for it in this sync.
            const int slot = slotOf_.count(s.id) ? slotOf_[s.id] : 0;
            if (again == SyncAction::Conflict || slot == 0)
                summary_.conflicts.push_back({s.id, slot ? quotedText(table_[slot]) : quotedText(*event->record)});
            else if (agreed != state_.items.end() && event)
                agreed->second.etag = event->etag.toStdString();   // same content, new ETag: push next time
            s.done = true;
        }
    }

    // What the server changed, into the table; true when the table changed.
    bool applyToTable()
    {
        std::vector<std::pair<int, const Step*>> added;
        bool changed = !keptBoth_.empty();
        for (const Step& s : steps_) {
            if (s.done)
                continue;
            if (s.action == SyncAction::PullChange) {
                TReminderRec r = *s.event->record;
                SetIdentity(r, s.id);
                table_[slotOf_[s.id]] = r;
                agree(s.id, s.event->uid, s.href, s.event->etag, s.event->fingerprint);
                ++summary_.updatedHere;
            } else if (s.action == SyncAction::PullNew) {
                TReminderRec r = *s.event->record;
                // The identity its UID or its agreement gives, unless a reminder here has it already.
                const Identity ours = s.id != 0 ? s.id : IdentityFromUid(s.event->uid).value_or(0);
                SetIdentity(r, slotOf_.count(ours) ? 0 : ours);
                table_[++count_] = r;
                added.emplace_back(count_, &s);
                ++summary_.addedHere;
            } else if (s.action == SyncAction::DeleteHere) {
                table_[slotOf_[s.id]].Deleted = 1;
                state_.items.erase(s.id);
                ++summary_.deletedHere;
            } else if (s.action == SyncAction::Unchanged && s.event) {
                // The same on both sides, under a new ETag or found without an agreement.
                agree(s.id, s.event->uid, s.href, s.event->etag, s.event->fingerprint);
            } else if (s.action == SyncAction::Forget) {
                state_.items.erase(s.id);
            } else {
                continue;
            }
            if (s.action != SyncAction::Unchanged && s.action != SyncAction::Forget)
                changed = true;
            if (s.event)
                summary_.lines.insert(summary_.lines.end(), s.event->lines.begin(), s.event->lines.end());
        }
        AssignIdentities(std::span(table_.data(), std::size_t(count_)));
        for (const auto& [slot, s] : added)
            agree(IdentityOf(table_[slot]), s->event->uid, s->href, s->event->etag, s->event->fingerprint);
        return changed;
    }

    // What both sides now agree on, for the next sync.
    void rememberAgreement()
    {
        // ETags the server did not give with its answer to a write.
        std::vector<QString> hrefs;
        for (const Identity id : withoutEtag_)
            hrefs.push_back(QString::fromStdString(state_.items[id].href));
        for (const FetchedResource& f : client_.Fetch(collection_, hrefs))
            for (const Identity id : withoutEtag_)
                if (state_.items[id].href == f.href.toStdString())
                    state_.items[id].etag = f.etag.toStdString();
        // The token from before the writes: a change list from it may leave out an event this
        // sync made that another client deleted since, so after writes the next sync lists the
        // whole collection. A conflict left open keeps the old token, so that it is seen again.
        if (writes_ > 0)
            state_.syncToken.clear();
        else if (summary_.conflicts.empty())
            state_.syncToken = token_.toStdString();
        SaveSyncState(file_.name, state_);
    }

    void agree(Identity id, const std::string& uid, const QString& href, const QString& etag,
               const std::string& fingerprint)
    {
        state_.items[id] = {uid, href.toStdString(), etag.toStdString(), fingerprint};
        if (etag.isEmpty())
            withoutEtag_.push_back(id);
    }

    DataFile& file_;
    ReminderTable& table_;
    std::int32_t& count_;
    CalDavClient& client_;
    const QUrl collection_;
    SyncState state_;
    bool identitiesAdded_ = false;
    SyncSummary summary_;

    std::map<QString, QString> there_;     // the server's ETags by href
    QString token_;                        // its sync token as the reading found it
    std::map<QString, Identity> byHref_;   // the agreed reminders by their href
    std::map<QString, Event> fetched_;     // the events read, by href
    std::deque<Event> reread_;             // those read again after a 412

    std::map<Identity, int> slotOf_;
    std::map<Identity, There> thereOf_;
    std::vector<const Event*> newThere_;   // events no reminder here belongs to

    std::vector<Step> steps_;
    std::map<Identity, std::string> hereFingerprint_;
    std::vector<int> keptBoth_;   // slots whose Quorvel version goes to the server as a new event

    std::time_t now_ = 0;                 // the DTSTAMP of what is written
    int writes_ = 0;
    std::vector<Identity> withoutEtag_;   // written, the server's answer giving no ETag
};

} // namespace

std::string SummaryLine(const SyncSummary& s)
{
    return std::to_string(s.addedHere) + " added here, " + std::to_string(s.addedThere) + " added there, "
        + std::to_string(s.updatedHere) + " updated here, " + std::to_string(s.updatedThere) + " updated there, "
        + std::to_string(s.deletedHere) + " deleted here, " + std::to_string(s.deletedThere) + " deleted there, "
        + std::to_string(s.conflicts.size()) + (s.conflicts.size() == 1 ? " conflict" : " conflicts");
}

void StopIfSessionEnds(int writesDone)
{
    if (!TerminationNoted())
        return;
    throw ESyncError(writesDone == 0 ? "the sync was stopped, as the session is ending; nothing was changed"
                                     : "the sync was stopped part-way, as the session is ending; the next sync "
                                       "takes up from what was saved");
}

SyncSummary RunSync(DataFile& file, CalDavClient& client, const QUrl& collection,
                    const std::map<Identity, Keep>& keep)
{
    return TwoWaySync(file, client, collection).run(keep);
}

} // namespace Sync
