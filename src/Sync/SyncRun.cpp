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

} // namespace

std::string SummaryLine(const SyncSummary& s)
{
    return std::to_string(s.addedHere) + " added here, " + std::to_string(s.addedThere) + " added there, "
        + std::to_string(s.updatedHere) + " updated here, " + std::to_string(s.updatedThere) + " updated there, "
        + std::to_string(s.deletedHere) + " deleted here, " + std::to_string(s.deletedThere) + " deleted there, "
        + std::to_string(s.conflicts.size()) + " conflicts";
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
    const std::string dataFile = file.name;
    ReminderTable& table = file.table;
    std::int32_t& count = file.recCount;
    count = 0;
    // A file that appears while the server is read is another program's: the save says so.
    file.loadIfPresent();
    const bool identitiesAdded = AssignIdentities(std::span(table.data(), std::size_t(count))) > 0;
    const std::string collectionText = collection.toString().toStdString();
    SyncState state = LoadSyncState(dataFile);
    if (state.collection != collectionText)
        state = SyncState{collectionText, {}, {}};
    SyncSummary summary;

    // --- Read the server's side: nothing is written before all of it is in.
    std::map<QString, QString> there;   // href -> ETag
    QString token;
    std::optional<CollectionChanges> changes;
    if (!state.syncToken.empty())
        changes = client.ChangesSince(collection, QString::fromStdString(state.syncToken));
    if (changes) {
        for (const auto& [id, item] : state.items)
            there[QString::fromStdString(item.href)] = QString::fromStdString(item.etag);
        for (const QString& href : changes->deleted)
            there.erase(href);
        for (const Resource& r : changes->changed)
            there[r.href] = r.etag;
        token = changes->syncToken;
    } else {
        CollectionListing listing = client.List(collection);
        for (const Resource& r : listing.resources)
            there[r.href] = r.etag;
        token = listing.syncToken;
    }
    if (there.size() > std::size_t(MaxReminders))
        throw ESyncError("the calendar holds " + std::to_string(there.size()) + " events, more than the "
                         + std::to_string(MaxReminders) + " reminders Quorvel keeps; nothing was changed");

    std::map<QString, Identity> byHref;
    for (const auto& [id, item] : state.items)
        byHref[QString::fromStdString(item.href)] = id;
    std::vector<QString> wanted;
    for (const auto& [href, etag] : there) {
        const auto known = byHref.find(href);
        if (known == byHref.end() || state.items[known->second].etag != etag.toStdString())
            wanted.push_back(href);
    }
    std::map<QString, Event> fetched;
    for (const FetchedResource& f : client.Fetch(collection, wanted))
        fetched.emplace(f.href, eventOf(f));

    // --- Both sides of each reminder.
    struct There {
        QString href, etag;
        const Event* event = nullptr;
    };
    std::map<Identity, int> slotOf;
    for (int slot = 1; slot <= count; ++slot)
        if (!table[slot].isDeleted())
            slotOf[IdentityOf(table[slot])] = slot;
    std::map<Identity, There> thereOf;
    std::vector<const Event*> newThere;
    for (const auto& [href, etag] : there) {
        const auto f = fetched.find(href);
        const Event* event = f == fetched.end() ? nullptr : &f->second;
        if (event && !event->record)
            continue;   // nothing a reminder can hold (a cancelled event, a to-do without a date)
        if (const auto known = byHref.find(href); known != byHref.end()) {
            thereOf[known->second] = {href, etag, event};
            continue;
        }
        if (!event)
            continue;   // gone between the listing and the reading
        // An event of ours (a sync stopped before it kept its agreement, another computer's
        // Quorvel) or one the server moved to another href.
        Identity id = IdentityFromUid(event->uid).value_or(0);
        for (const auto& [agreedId, item] : state.items)
            if (item.uid == event->uid)
                id = agreedId;
        if (id != 0 && !thereOf.count(id) && (slotOf.count(id) || state.items.count(id)))
            thereOf[id] = {href, etag, event};
        else
            newThere.push_back(event);
    }

    std::set<Identity> ids;
    for (const auto& [id, item] : state.items)
        ids.insert(id);
    for (const auto& [id, slot] : slotOf)
        ids.insert(id);
    for (const auto& [id, t] : thereOf)
        ids.insert(id);

    std::vector<Step> steps;
    std::map<Identity, std::string> hereFingerprint;
    std::vector<int> keptBoth;   // slots whose Quorvel version goes to the server as a new event
    for (const Identity id : ids) {
        SyncSides sides;
        const auto agreed = state.items.find(id);
        if (agreed != state.items.end())
            sides.agreed = SyncAgreement{agreed->second.href, agreed->second.etag, agreed->second.fingerprint};
        const auto slot = slotOf.find(id);
        if (slot != slotOf.end()) {
            const auto fp = fingerprintOf(table[slot->second]);
            if (!fp) {
                summary.lines.push_back("Left out " + quotedText(table[slot->second])
                                        + ": its dates cannot go into a calendar");
                continue;
            }
            sides.here = hereFingerprint[id] = *fp;
        }
        const auto t = thereOf.find(id);
        if (t != thereOf.end())
            sides.there = SyncRemote{t->second.etag.toStdString(),
                                     t->second.event ? std::optional(t->second.event->fingerprint) : std::nullopt};

        Step step{id, DecideSync(sides), {}, {}, t != thereOf.end() ? t->second.event : nullptr};
        if (agreed != state.items.end()) {
            step.href = QString::fromStdString(agreed->second.href);
            step.etag = QString::fromStdString(agreed->second.etag);
        }
        if (t != thereOf.end()) {
            step.href = t->second.href;
            if (step.action != SyncAction::PushChange)
                step.etag = t->second.etag;
        }
        if (step.action == SyncAction::Conflict) {
            const auto choice = keep.find(id);
            const bool isHere = sides.here.has_value(), isThere = sides.there.has_value();
            if (choice == keep.end()) {
                summary.conflicts.push_back({id, isHere ? quotedText(table[slot->second])
                                                        : quotedText(*t->second.event->record)});
            } else if (choice->second == Keep::Quorvel || (choice->second == Keep::Both && !isThere)) {
                step.action = !isHere ? SyncAction::DeleteThere : isThere ? SyncAction::PushChange : SyncAction::PushNew;
                step.etag = isThere ? t->second.etag : QString();
            } else {
                step.action = !isThere ? SyncAction::DeleteHere : isHere ? SyncAction::PullChange : SyncAction::PullNew;
                if (choice->second == Keep::Both && isHere)
                    keptBoth.push_back(slot->second);
            }
        }
        if (step.action == SyncAction::Fetch)
            continue;   // gone between the listing and the reading: the next sync looks again
        steps.push_back(step);
    }
    for (const Event* event : newThere)
        steps.push_back({0, SyncAction::PullNew, event->href, event->etag, event});

    StopIfSessionEnds(0);

    // --- Within the table's bounds before anything changes.
    int live = int(slotOf.size()) + int(keptBoth.size());
    bool replaces = false;
    for (const Step& s : steps) {
        live += s.action == SyncAction::PullNew ? 1 : s.action == SyncAction::DeleteHere ? -1 : 0;
        replaces |= s.action == SyncAction::PullChange || s.action == SyncAction::DeleteHere;
    }
    if (live > MaxReminders)
        throw ESyncError("the calendar would take Quorvel past " + std::to_string(MaxReminders) + " reminders ("
                         + std::to_string(live) + "); nothing was changed");

    // A copy of the file as it was, before anything deletes or replaces a reminder in it.
    if (replaces && FileExists(dataFile)) {
        const FileContents before = ReadBounded(dataFile, std::size_t(MaxReminders + 1) * RecordSize);
        if (before.readError != 0)
            throw EInOutError::fromErrno(before.readError);
        summary.backup = dataFile + ".before-sync";
        AtomicWriter(summary.backup).replace(before.bytes);
    }
    // A reminder's identity goes to the server only once the data file holds it, so that a
    // sync stopped half-way finds the same reminder under the same UID next time.
    if (identitiesAdded)
        file.save();
    for (const int slot : keptBoth) {
        table[++count] = table[slot];
        SetIdentity(table[count], 0);
    }
    if (!keptBoth.empty()) {
        AssignIdentities(std::span(table.data(), std::size_t(count)));
        for (int slot = count - int(keptBoth.size()) + 1; slot <= count; ++slot) {
            const Identity id = IdentityOf(table[slot]);
            slotOf[id] = slot;
            hereFingerprint[id] = *fingerprintOf(table[slot]);
            steps.push_back({id, SyncAction::PushNew, {}, {}, nullptr});
        }
    }

    // --- Write to the server, each write on its precondition. A 412 is read again and
    // decided again; it is never written over.
    std::vector<Event> reread;
    reread.reserve(steps.size());
    std::vector<Identity> withoutEtag;
    const std::time_t now = std::time(nullptr);
    int writes = 0;
    auto agree = [&](Identity id, const std::string& uid, const QString& href, const QString& etag,
                     const std::string& fingerprint) {
        state.items[id] = {uid, href.toStdString(), etag.toStdString(), fingerprint};
        if (etag.isEmpty())
            withoutEtag.push_back(id);
    };
    try {
        for (Step& s : steps) {
            const bool push = s.action == SyncAction::PushNew || s.action == SyncAction::PushChange;
            if (!push && s.action != SyncAction::DeleteThere)
                continue;
            const auto agreed = state.items.find(s.id);
            std::string uid = agreed != state.items.end() ? agreed->second.uid
                            : s.event                     ? s.event->uid
                                                          : ReminderUid(s.id);
    #ifdef QUORVEL_TEST_HOOK
            testHookBeforeWrite(writes);
    #endif
            StopIfSessionEnds(writes);
            ++writes;
            WriteResult result;
            if (push) {
                if (s.href.isEmpty())
                    s.href = collection.path(QUrl::FullyDecoded) + QString::fromStdString(uid) + QStringLiteral(".ics");
                const std::string text = eventText(table[slotOf[s.id]], now, uid);
                result = client.Put(collection, s.href, QByteArray::fromStdString(text),
                                    s.action == SyncAction::PushNew ? QString() : s.etag);
            } else {
                result = client.Delete(collection, s.href, s.etag);
            }
            if (!result.preconditionFailed) {
                if (s.action == SyncAction::DeleteThere) {
                    state.items.erase(s.id);
                    ++summary.deletedThere;
                } else {
                    agree(s.id, uid, s.href, result.etag, hereFingerprint[s.id]);
                    ++(s.action == SyncAction::PushNew ? summary.addedThere : summary.updatedThere);
                }
                s.done = true;
                continue;
            }
            // The server's copy changed meanwhile: look at it again.
            const std::vector<FetchedResource> now412 = client.Fetch(collection, {s.href});
            SyncSides sides;
            if (agreed != state.items.end())
                sides.agreed = SyncAgreement{agreed->second.href, agreed->second.etag, agreed->second.fingerprint};
            if (slotOf.count(s.id) && s.action != SyncAction::DeleteThere)
                sides.here = hereFingerprint[s.id];
            const Event* event = nullptr;
            if (!now412.empty() && (event = &reread.emplace_back(eventOf(now412.front())))->record)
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
                state.items.erase(s.id);
                s.done = true;
            } else {
                // A conflict now, or a write again: neither side changes for it in this sync.
                const int slot = slotOf.count(s.id) ? slotOf[s.id] : 0;
                if (again == SyncAction::Conflict || slot == 0)
                    summary.conflicts.push_back({s.id, slot ? quotedText(table[slot]) : quotedText(*event->record)});
                else if (agreed != state.items.end() && event)
                    agreed->second.etag = event->etag.toStdString();   // same content, new ETag: push next time
                s.done = true;
            }
        }
    } catch (...) {
        // What was written stays agreed, so that the next sync does not take it for a change.
        state.syncToken.clear();
        SaveSyncState(dataFile, state);
        throw;
    }

    // --- Then the table, saved once.
    std::vector<std::pair<int, const Step*>> added;
    bool changed = !keptBoth.empty();
    for (const Step& s : steps) {
        if (s.done)
            continue;
        if (s.action == SyncAction::PullChange) {
            TReminderRec r = *s.event->record;
            SetIdentity(r, s.id);
            table[slotOf[s.id]] = r;
            agree(s.id, s.event->uid, s.href, s.event->etag, s.event->fingerprint);
            ++summary.updatedHere;
        } else if (s.action == SyncAction::PullNew) {
            TReminderRec r = *s.event->record;
            // The identity its UID or its agreement gives, unless a reminder here has it already.
            const Identity ours = s.id != 0 ? s.id : IdentityFromUid(s.event->uid).value_or(0);
            SetIdentity(r, slotOf.count(ours) ? 0 : ours);
            table[++count] = r;
            added.emplace_back(count, &s);
            ++summary.addedHere;
        } else if (s.action == SyncAction::DeleteHere) {
            table[slotOf[s.id]].Deleted = 1;
            state.items.erase(s.id);
            ++summary.deletedHere;
        } else if (s.action == SyncAction::Unchanged && s.event) {
            // The same on both sides, under a new ETag or found without an agreement.
            agree(s.id, s.event->uid, s.href, s.event->etag, s.event->fingerprint);
        } else if (s.action == SyncAction::Forget) {
            state.items.erase(s.id);
        } else {
            continue;
        }
        if (s.action != SyncAction::Unchanged && s.action != SyncAction::Forget)
            changed = true;
        if (s.event)
            summary.lines.insert(summary.lines.end(), s.event->lines.begin(), s.event->lines.end());
    }
    AssignIdentities(std::span(table.data(), std::size_t(count)));
    for (const auto& [slot, s] : added)
        agree(IdentityOf(table[slot]), s->event->uid, s->href, s->event->etag, s->event->fingerprint);
    if (changed)
        file.save();

    // ETags the server did not give with its answer to a write.
    std::vector<QString> hrefs;
    for (const Identity id : withoutEtag)
        hrefs.push_back(QString::fromStdString(state.items[id].href));
    for (const FetchedResource& f : client.Fetch(collection, hrefs))
        for (const Identity id : withoutEtag)
            if (state.items[id].href == f.href.toStdString())
                state.items[id].etag = f.etag.toStdString();
    // The token from before the writes: a change list from it may leave out an event this
    // sync made that another client deleted since, so after writes the next sync lists the
    // whole collection. A conflict left open keeps the old token, so that it is seen again.
    if (writes > 0)
        state.syncToken.clear();
    else if (summary.conflicts.empty())
        state.syncToken = token.toStdString();
    SaveSyncState(dataFile, state);
    return summary;
}

} // namespace Sync
