// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/CalendarMapping.h"

#include "Common/CodePage.h"
#include "Common/DataVersion.h"
#include "Common/DateText.h"
#include "Common/NextOccurrence.h"
#include "Common/ReminderIdentity.h"

#include <libical/ical.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace Common {
namespace {

using namespace std::chrono;

// Quorvel's own properties: with them an import of an exported file restores every field.
constexpr const char* XType = "X-QUORVEL-TYPE";
constexpr const char* XFrequency = "X-QUORVEL-FREQUENCY";
constexpr const char* XFreqInt = "X-QUORVEL-FREQINT";
constexpr const char* XNoticeDays = "X-QUORVEL-NOTICEDAYS";
constexpr const char* XWeekDays = "X-QUORVEL-WEEKDAYS";
constexpr const char* XMonthDays = "X-QUORVEL-MONTHDAYS";
constexpr const char* XStartDate = "X-QUORVEL-STARTDATE";
constexpr const char* XEndDate = "X-QUORVEL-ENDDATE";
constexpr const char* XRecVersion = "X-QUORVEL-RECVERSION";

// Calendars show the type's name; the drop-down label's example would read as two
// categories, as CATEGORIES splits at commas.
constexpr std::array<std::string_view, 4> CategoryNames = {
    "Event Reminder", "Event Notice", "Task Reminder", "Money Reminder"};

const Date LastStorableDate = MakeDate(9999, 12, 31);
// libical holds no later date, and no calendar needs one.
const Date LastCalendarDate = MakeDate(3000, 12, 31);

struct ComponentDeleter { void operator()(icalcomponent* c) const { icalcomponent_free(c); } };
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;
struct BufferDeleter { void operator()(char* s) const { icalmemory_free_buffer(s); } };
using Buffer = std::unique_ptr<char, BufferDeleter>;

// An event's RRULE and an alarm's TRIGGER reach the mapping as the file wrote them, under this
// name, because libical would cut them: it holds an INTERVAL in 16 bits and sums a duration in
// 32. The same name in the file itself is dropped.
constexpr std::string_view AsWritten = "X-QUORVEL-AS-WRITTEN";

// Whole numbers as written may be of any size; beyond this one they all mean "too many".
constexpr std::int64_t Huge = 1'000'000'000'000'000'000;

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// --- text -------------------------------------------------------------------------------

std::string recordToUtf8(std::string_view bytes)
{
    std::u32string text;
    text.reserve(bytes.size());
    for (const char b : bytes)
        text += CharFromByte(static_cast<unsigned char>(b));
    return ToUtf8(text);
}

// The UTF-8 text as record bytes; a character the code page cannot hold becomes "?" and sets lost.
std::string utf8ToRecord(std::string_view text, bool& lost)
{
    std::string out;
    for (const char32_t c : FromUtf8(text)) {
        const auto byte = ByteFromChar(c);
        lost = lost || !byte;
        out += byte ? char(*byte) : '?';
    }
    return out;
}

// Notes hold their line breaks as CR LF; iCalendar text breaks lines with LF.
std::string notesToText(std::string_view notes)
{
    std::string out;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i] == '\r') {
            out += '\n';
            if (i + 1 < notes.size() && notes[i + 1] == '\n')
                ++i;
        } else {
            out += notes[i];
        }
    }
    return out;
}

std::string textToNotes(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Appended rather than "\"" + text: GCC 12 warns falsely (-Wrestrict) on that form when optimising.
std::string inQuotes(std::string_view utf8)
{
    std::string out = "\"";
    out += utf8;
    out += '"';
    return out;
}

// Control characters (DEL among them) have no place in iCalendar text, and a CR would end its
// line there; they become blanks (tabs and, where lines are kept, line feeds stay). The text is
// decoded first, so that no control character passes in a sequence the filter would not see.
// Readers drop the blanks at either end of a value, so they are dropped here too, the same on
// both ways.
std::string withoutControls(std::string_view utf8, bool keepLineFeeds)
{
    std::string text = ToUtf8(FromUtf8(utf8));
    for (char& c : text)
        if ((static_cast<unsigned char>(c) < 0x20 || c == '\x7F') && c != '\t' && !(keepLineFeeds && c == '\n'))
            c = ' ';
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// The part of a UTF-8 text that can reach a field of `capacity` characters: what follows the
// blanks and control characters it starts with (which withoutControls drops), up to four bytes
// a character, cut where a character starts. A long description costs no more than a short one.
std::string_view leading(const char* text, std::size_t capacity, bool keepLineBreaks)
{
    std::string_view t = text ? text : "";
    auto dropped = [keepLineBreaks](unsigned char c) {
        return c == ' ' || c == 0x7F || (c < 0x20 && !(keepLineBreaks && (c == '\n' || c == '\r')));
    };
    std::size_t from = 0;
    while (from < t.size() && dropped(static_cast<unsigned char>(t[from])))
        ++from;
    t.remove_prefix(from);
    std::size_t size = std::min(t.size(), 4 * capacity);
    for (int back = 0; back < 3 && size < t.size() && (static_cast<unsigned char>(t[size]) & 0xC0) == 0x80; ++back)
        --size;
    return t.substr(0, size);
}

// Text cut to a field's capacity as the field would cut it, without the blanks a cut can leave
// at its end, which an export would not keep.
std::string fitted(std::string text, std::size_t capacity)
{
    if (text.size() > capacity) {
        text.resize(capacity);
        if (text.back() == '\r')
            text.pop_back();
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

std::string quoted(std::string_view recordText)
{
    return inQuotes(recordToUtf8(recordText));
}

// --- dates ------------------------------------------------------------------------------

icaltimetype icalDate(Date d)
{
    const year_month_day ymd(d);
    icaltimetype t = icaltime_null_date();
    t.year = int(ymd.year());
    t.month = int(unsigned(ymd.month()));
    t.day = int(unsigned(ymd.day()));
    t.is_date = 1;
    return t;
}

std::optional<Date> dateOf(const icaltimetype& t)
{
    // Not icaltime_is_valid_time: it refuses years after 3000, which a reminder holds.
    if (icaltime_is_null_time(t) || t.year < 1 || t.year > 9999 || t.hour < 0 || t.hour > 23 || t.minute < 0
        || t.minute > 59 || t.second < 0 || t.second > 60)
        return std::nullopt;
    const year_month_day ymd{year(t.year), month(unsigned(t.month)), day(unsigned(t.day))};
    if (!ymd.ok())
        return std::nullopt;
    return Date(ymd);
}

// libical keeps a zone's clock changes up to the year 2582 only, and works them all out anew
// from the zone's first year for every time after that. The calendar repeats every 400 years
// to the weekday, and so does a zone's yearly rule: a later time is converted a whole number of
// 400 years earlier, where the changes are kept.
constexpr int LastKeptZoneYear = 2500;
constexpr std::time_t SecondsIn400Years = 146097LL * 86400;

// The moment a date-time in a zone or in UTC stands for.
std::time_t momentOf(icaltimetype t)
{
    const icaltimezone* zone = icaltime_is_utc(t) ? icaltimezone_get_utc_timezone() : t.zone;
    std::time_t cycles = 0;
    for (; t.year > LastKeptZoneYear; t.year -= 400)
        ++cycles;
    return icaltime_as_timet_with_zone(t, zone) + cycles * SecondsIn400Years;
}

// The user's local date of a date or date-time; a date-time without a zone is already local.
std::optional<Date> localDate(const icaltimetype& t)
{
    if (t.is_date || (!t.zone && !icaltime_is_utc(t)))
        return dateOf(t);
    const std::time_t when = momentOf(t);
    std::tm local{};
    if (!localtime_r(&when, &local))
        return std::nullopt;
    const year_month_day ymd{year(local.tm_year + 1900), month(unsigned(local.tm_mon + 1)),
                             day(unsigned(local.tm_mday))};
    if (!ymd.ok() || int(ymd.year()) < 1 || int(ymd.year()) > 9999)
        return std::nullopt;
    return Date(ymd);
}

// Seconds after local midnight of a date-time; 0 for a date.
long localSecondsOfDay(const icaltimetype& t)
{
    if (t.is_date)
        return 0;
    if (!t.zone && !icaltime_is_utc(t))
        return t.hour * 3600L + t.minute * 60L + t.second;
    const std::time_t when = momentOf(t);
    std::tm local{};
    localtime_r(&when, &local);
    return local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
}

int lastDayOfMonth(Date d)
{
    const year_month_day ymd(d);
    return int(unsigned(year_month_day_last(ymd.year(), month_day_last(ymd.month())).day()));
}

// --- rules and recurrences ----------------------------------------------------------------

// The dates the reminder takes from its date on: each next date its rule gives, up to its end
// date, at most MaxListedDates. A rule that would not move it forward gives no further date.
std::vector<Date> reminderDates(const TReminderRec& r, Date start, Date end)
{
    std::vector<Date> dates{start};
    while (int(dates.size()) < MaxListedDates) {
        const auto next = NextRuleDate(r, dates.back());
        if (!next || *next <= dates.back() || *next > end || *next > LastCalendarDate)
            break;
        dates.push_back(*next);
    }
    return dates;
}

std::vector<int> chosen(const std::uint8_t* flags, int count)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        if (flags[i] != 0)
            out.push_back(i + 1);
    return out;
}

// An export needs a rule that libical holds (an INTERVAL of 16 bits) and that every calendar
// takes, so the start date must be on the rule's pattern. An import only asks whether the
// reminder's rule gives the event's dates, and an RFC 5545 reader counts the start date as the
// first date even off the pattern.
enum class Use { Export, Import };

bool intervalFits(std::int32_t n, Use use)
{
    return n >= 1 && (use == Use::Import || n <= SHRT_MAX);
}

// The recurrence rule whose dates are exactly the reminder's, when its rule is a plain
// recurrence from this start date. For an import, only whether there is one counts: the
// interval it holds may be cut.
std::optional<icalrecurrencetype> plainRecurrence(const TReminderRec& r, Date start, Use use)
{
    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    const year_month_day ymd(start);
    const int dayOfMonth = int(unsigned(ymd.day()));
    const bool dayInEveryMonth = dayOfMonth <= 28;
    const bool february29 = unsigned(ymd.month()) == 2 && dayOfMonth == 29;
    const bool startCounts = use == Use::Import;
    auto make = [&rule](icalrecurrencetype_frequency freq, std::int32_t interval) {
        rule.freq = freq;
        rule.interval = short(std::min<std::int32_t>(interval, SHRT_MAX));
        return std::optional<icalrecurrencetype>(rule);
    };
    switch (r.Frequency) {
    case frDaily: return make(ICAL_DAILY_RECURRENCE, 1);
    case frWeekly: return make(ICAL_WEEKLY_RECURRENCE, 1);
    case frBiWeekly: return make(ICAL_WEEKLY_RECURRENCE, 2);
    case frMonthly:
        // A day that later months lack is cut back for good by the rule; no recurrence does that.
        if (dayInEveryMonth)
            return make(ICAL_MONTHLY_RECURRENCE, 1);
        break;
    case frLastDayOfMonth:
        // The rule goes to the end of the month after the date's month, so it must start on one.
        if (dayOfMonth == lastDayOfMonth(start)) {
            rule.by_month_day[0] = -1;
            rule.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
            return make(ICAL_MONTHLY_RECURRENCE, 1);
        }
        break;
    case frSemiAnnually:
        if (dayInEveryMonth)
            return make(ICAL_MONTHLY_RECURRENCE, 6);
        break;
    case frAnnually:
        if (!february29)
            return make(ICAL_YEARLY_RECURRENCE, 1);
        break;
    case frEveryNDays:
        if (intervalFits(r.FreqInt, use))
            return make(ICAL_DAILY_RECURRENCE, r.FreqInt);
        break;
    case frEveryNWeeks:
        if (intervalFits(r.FreqInt, use))
            return make(ICAL_WEEKLY_RECURRENCE, r.FreqInt);
        break;
    case frEveryNMonths:
        if (intervalFits(r.FreqInt, use) && dayInEveryMonth)
            return make(ICAL_MONTHLY_RECURRENCE, r.FreqInt);
        break;
    case frEveryNYears:
        if (intervalFits(r.FreqInt, use) && !february29)
            return make(ICAL_YEARLY_RECURRENCE, r.FreqInt);
        break;
    case frNTimesPerWeek: {
        const auto days = chosen(r.WeekDays.bytes, 7);
        if (days.empty() || (!startCounts && !r.WeekDays.isOn(DayOfWeek(start))))
            break;
        std::size_t k = 0;
        for (const int d : days)
            rule.by_day[k++] = short(d);   // 1 = Sunday, as libical counts
        rule.by_day[k] = ICAL_RECURRENCE_ARRAY_MAX;
        return make(ICAL_WEEKLY_RECURRENCE, 1);
    }
    case frNTimesPerMonth: {
        // The rule counts into the next month with the current month's length; that lands on
        // the first chosen day of the next month only while that day exists in every month.
        const auto days = chosen(r.MonthDays.bytes, 31);
        if (days.empty() || days.front() > 28)
            break;
        const bool startChosen = r.MonthDays.isOn(dayOfMonth)
            || (r.MonthDays.isOn(31) && dayOfMonth == lastDayOfMonth(start));
        if (!startCounts && !startChosen)
            break;
        std::size_t k = 0;
        for (const int d : days)
            rule.by_month_day[k++] = short(d == 31 ? -1 : d);   // flag 31 is the last day
        rule.by_month_day[k] = ICAL_RECURRENCE_ARRAY_MAX;
        return make(ICAL_MONTHLY_RECURRENCE, 1);
    }
    default:
        break;
    }
    return std::nullopt;
}

// --- export -----------------------------------------------------------------------------

std::string flagText(const std::uint8_t* flags, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += flags[i] != 0 ? '1' : '0';
    return out;
}

void addX(icalcomponent* event, const char* name, const std::string& value)
{
    icalproperty* p = icalproperty_new_x(value.c_str());
    icalproperty_set_x_name(p, name);
    icalcomponent_add_property(event, p);
}

// The standard properties of the reminder's event, which other calendars read and may change;
// gives the dates listed for it (with its first), which go out as RDATE lines of their own.
std::vector<Date> addStandardProperties(icalcomponent* event, const TReminderRec& r, Date start, Date end)
{
    icalcomponent_add_property(event, icalproperty_new_dtstart(icalDate(start)));
    const std::string summary = withoutControls(recordToUtf8(r.ReminderText.view()), false);
    icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
    if (r.Notes.length() > 0)
        icalcomponent_add_property(event,
                                   icalproperty_new_description(
                                       withoutControls(recordToUtf8(notesToText(r.Notes.view())), true).c_str()));
    if (r.ReminderType < CategoryNames.size())
        icalcomponent_add_property(event,
                                   icalproperty_new_categories(std::string(CategoryNames[r.ReminderType]).c_str()));
    // A reminder does not make the user busy.
    icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));

    std::vector<Date> listed;
    std::vector<Date> dates = reminderDates(r, start, end);
    if (dates.size() > 1) {
        if (auto rule = plainRecurrence(r, start, Use::Export)) {
            if (end <= LastCalendarDate)
                rule->until = icalDate(end);
            icalcomponent_add_property(event, icalproperty_new_rrule(*rule));
        } else {
            // The first date is listed too: some readers take only the listed dates.
            listed = std::move(dates);
        }
    }

    if (r.NoticeDays > 0) {
        icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icaltriggertype trigger{};
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_null_duration();
        trigger.duration.is_neg = 1;
        trigger.duration.days = unsigned(r.NoticeDays);
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_property(alarm, icalproperty_new_description(summary.c_str()));
        icalcomponent_add_component(event, alarm);
    }
    return listed;
}

// Listed dates as RDATE lines of many values each, folded at 75 octets as RFC 5545 asks;
// libical writes only one value a line, which made large files of long lists.
std::string rdateLines(const std::vector<Date>& dates)
{
    constexpr std::size_t DatesPerLine = 100;
    std::string out;
    for (std::size_t from = 0; from < dates.size(); from += DatesPerLine) {
        std::string line = "RDATE;VALUE=DATE:";
        for (std::size_t i = from; i < std::min(dates.size(), from + DatesPerLine); ++i) {
            const year_month_day ymd(dates[i]);
            char value[16];
            std::snprintf(value, sizeof value, "%s%04d%02u%02u", i == from ? "" : ",", int(ymd.year()),
                          unsigned(ymd.month()), unsigned(ymd.day()));
            line += value;
        }
        for (std::size_t at = 0; at < line.size(); at += at == 0 ? 75 : 74) {
            if (at > 0)
                out += ' ';
            out.append(line, at, at == 0 ? 75 : 74);
            out += "\r\n";
        }
    }
    return out;
}

// The event's text, with its listed dates among its properties (before any alarm).
std::string eventText(icalcomponent* event, const std::vector<Date>& listed)
{
    const Buffer text(icalcomponent_as_ical_string_r(event));
    std::string out = text.get();
    if (!listed.empty()) {
        std::size_t at = out.find("\r\nBEGIN:VALARM\r\n");
        if (at == std::string::npos)
            at = out.rfind("\r\nEND:VEVENT");
        out.insert(at + 2, rdateLines(listed));
    }
    return out;
}

std::string exportEvent(const TReminderRec& r, Date start, Date end, const std::string& uid, icaltimetype stamp)
{
    Component event(icalcomponent_new(ICAL_VEVENT_COMPONENT));
    icalcomponent_add_property(event.get(), icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(event.get(), icalproperty_new_dtstamp(stamp));
    const std::vector<Date> listed = addStandardProperties(event.get(), r, start, end);
    addX(event.get(), XType, std::to_string(r.ReminderType));
    addX(event.get(), XFrequency, std::to_string(r.Frequency));
    addX(event.get(), XFreqInt, std::to_string(r.FreqInt));
    addX(event.get(), XNoticeDays, std::to_string(r.NoticeDays));
    addX(event.get(), XWeekDays, flagText(r.WeekDays.bytes, 7));
    addX(event.get(), XMonthDays, flagText(r.MonthDays.bytes, 31));
    addX(event.get(), XStartDate, r.StartDate.str());
    addX(event.get(), XEndDate, r.EndDate.str());
    addX(event.get(), XRecVersion, std::to_string(r.RecVersion));
    return eventText(event.get(), listed);
}

// --- import -----------------------------------------------------------------------------

const char* xValue(icalcomponent* c, const char* name)
{
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
        const char* n = icalproperty_get_x_name(p);
        if (n && std::string_view(n) == name)
            return icalproperty_get_x(p);
    }
    return nullptr;
}

std::optional<std::int32_t> intValue(const char* text)
{
    if (!text || !*text)
        return std::nullopt;
    char* endPtr = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &endPtr, 10);
    if (errno != 0 || *endPtr != '\0' || v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return std::int32_t(v);
}

bool readFlags(const char* text, std::uint8_t* flags, int count)
{
    if (!text || std::string_view(text).size() != std::size_t(count))
        return false;
    for (int i = 0; i < count; ++i) {
        if (text[i] != '0' && text[i] != '1')
            return false;
        flags[i] = std::uint8_t(text[i] - '0');
    }
    return true;
}

// Quorvel's own properties over the reminder read from the standard ones, when the event
// carries a complete and valid set of them.
std::optional<TReminderRec> ownFields(icalcomponent* c, Date start, const TReminderRec& r)
{
    TReminderRec x = r;
    const auto type = intValue(xValue(c, XType));
    const auto frequency = intValue(xValue(c, XFrequency));
    const auto freqInt = intValue(xValue(c, XFreqInt));
    const auto notice = intValue(xValue(c, XNoticeDays));
    const auto version = intValue(xValue(c, XRecVersion));
    const char* startText = xValue(c, XStartDate);
    const char* endText = xValue(c, XEndDate);
    if (!type || *type < 0 || *type > rtMoneyReminder || !frequency || *frequency < 0
        || *frequency > frNTimesPerMonth || !freqInt || !notice || !version || !endText
        || !TryParseDateText(endText)
        || std::string_view(endText).size() > DateTextField::Capacity
        || !readFlags(xValue(c, XWeekDays), x.WeekDays.bytes, 7)
        || !readFlags(xValue(c, XMonthDays), x.MonthDays.bytes, 31))
        return std::nullopt;
    x.ReminderType = std::uint8_t(*type);
    x.Frequency = std::uint8_t(*frequency);
    x.FreqInt = *freqInt;
    x.NoticeDays = *notice;
    // Only a version the loader accepts: any other would lock the user out of the file.
    x.RecVersion = *version == 2 ? 2 : ProgramMajorVersion;
    x.EndDate = endText;
    // The stored text keeps its own form (a month without leading zero) unless another
    // calendar has moved the event since.
    if (startText && std::string_view(startText).size() <= DateTextField::Capacity
        && TryParseDateText(startText) == start)
        x.StartDate = startText;
    return x;
}

std::string ruleText(icalproperty* rrule)
{
    const char* text = icalproperty_get_value_as_string(rrule);
    return text ? text : "";
}

bool onlyEnd(const short* values)
{
    return values[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

std::vector<int> listOf(const short* values, int size)
{
    std::vector<int> out;
    for (int i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        out.push_back(values[i]);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The rule that holds a recurrence from this start date exactly; nothing when none does.
bool mapRecurrence(const icalrecurrencetype& rule, std::int32_t interval, Date start, TReminderRec& r)
{
    if (!onlyEnd(rule.by_second) || !onlyEnd(rule.by_minute) || !onlyEnd(rule.by_hour)
        || !onlyEnd(rule.by_year_day) || !onlyEnd(rule.by_week_no) || !onlyEnd(rule.by_set_pos)
        || (rule.rscale && *rule.rscale))
        return false;
    const year_month_day ymd(start);
    const int startMonth = int(unsigned(ymd.month()));
    const int startDay = int(unsigned(ymd.day()));
    const std::vector<int> months = listOf(rule.by_month, ICAL_BY_MONTH_SIZE);
    std::vector<int> monthDays = listOf(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    std::vector<int> weekDays;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0)
            return false;   // "the second Tuesday" and the like
        weekDays.push_back(int(icalrecurrencetype_day_day_of_week(rule.by_day[i])));
    }
    std::sort(weekDays.begin(), weekDays.end());
    weekDays.erase(std::unique(weekDays.begin(), weekDays.end()), weekDays.end());

    // BY parts that only repeat what the start date says change nothing.
    if (rule.freq == ICAL_WEEKLY_RECURRENCE && weekDays == std::vector<int>{DayOfWeek(start)})
        weekDays.clear();
    if ((rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE)
        && monthDays == std::vector<int>{startDay})
        monthDays.clear();
    const bool sameMonth = months.empty() || months == std::vector<int>{startMonth};

    TReminderRec candidate = r;
    candidate.FreqInt = 1;
    std::memset(candidate.WeekDays.bytes, 0, sizeof candidate.WeekDays.bytes);
    std::memset(candidate.MonthDays.bytes, 0, sizeof candidate.MonthDays.bytes);
    auto every = [&](std::uint8_t one, std::uint8_t many, std::uint8_t two = 0xFF, std::uint8_t six = 0xFF) {
        candidate.Frequency = interval == 1 ? one : interval == 2 && two != 0xFF ? two
                            : interval == 6 && six != 0xFF ? six : many;
        if (candidate.Frequency == many)
            candidate.FreqInt = interval;
    };
    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
    case ICAL_WEEKLY_RECURRENCE:
        if (!months.empty() || !monthDays.empty())
            return false;
        if (weekDays.empty()) {
            if (rule.freq == ICAL_DAILY_RECURRENCE)
                every(frDaily, frEveryNDays);
            else
                every(frWeekly, frEveryNWeeks, frBiWeekly);
        } else {
            // Daily on listed weekdays is how calendars write "every weekday": the same dates.
            if (interval != 1)
                return false;
            candidate.Frequency = frNTimesPerWeek;
            for (const int d : weekDays)
                candidate.WeekDays.set(d, true);
        }
        break;
    case ICAL_MONTHLY_RECURRENCE:
        if (!months.empty() || !weekDays.empty())
            return false;
        if (monthDays.empty()) {
            every(frMonthly, frEveryNMonths, 0xFF, frSemiAnnually);
        } else if (monthDays == std::vector<int>{-1}) {
            if (interval != 1)
                return false;
            candidate.Frequency = frLastDayOfMonth;
        } else {
            if (interval != 1)
                return false;
            candidate.Frequency = frNTimesPerMonth;
            for (const int d : monthDays) {
                if (d == -1 || d == 31)
                    candidate.MonthDays.set(31, true);
                else if (d >= 1 && d <= 30)
                    candidate.MonthDays.set(d, true);
                else
                    return false;
            }
            // Flag 31 stands for the last day of every month; day 31 alone is not that.
            if (std::find(monthDays.begin(), monthDays.end(), 31) != monthDays.end())
                return false;
        }
        break;
    case ICAL_YEARLY_RECURRENCE:
        if (!sameMonth || !monthDays.empty() || !weekDays.empty())
            return false;
        every(frAnnually, frEveryNYears);
        break;
    default:
        return false;
    }
    if (!plainRecurrence(candidate, start, Use::Import))
        return false;
    r = candidate;
    return true;
}

// A number as RFC 5545 writes one (digits only), of any length: beyond Huge it is Huge.
std::optional<std::int64_t> wholeNumber(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    std::int64_t n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n >= Huge / 10 ? Huge : n * 10 + (c - '0');
    }
    return n;
}

// Lines the reader kept as the file wrote them, under their own name: "NAME;PARAMS:VALUE".
std::vector<std::string> writtenLines(icalcomponent* c, std::string_view name)
{
    std::vector<std::string> out;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
        const char* n = icalproperty_get_x_name(p);
        const char* line = icalproperty_get_x(p);
        if (n && line && std::string_view(n) == AsWritten
            && upper(std::string_view(line).substr(0, std::string_view(line).find_first_of(";:"))) == name)
            out.emplace_back(line);
    }
    return out;
}

// A written line's parameters (upper case, "RELATED=END") and its value.
struct WrittenLine {
    std::vector<std::string> params;
    std::string value;
};

WrittenLine splitLine(std::string_view line)
{
    WrittenLine out;
    bool quoted = false;
    std::size_t from = line.find_first_of(";:");
    std::size_t at = from;
    for (; at < line.size(); ++at) {
        if (line[at] == '"')
            quoted = !quoted;
        if (!quoted && (line[at] == ';' || line[at] == ':')) {
            if (at > from)
                out.params.push_back(upper(line.substr(from + 1, at - from - 1)));
            from = at;
            if (line[at] == ':')
                break;
        }
    }
    if (at < line.size())
        out.value = line.substr(at + 1);
    return out;
}

// An RRULE as written. libical reads all of it but INTERVAL and COUNT, which it would cut to
// 16 or 32 bits or refuse with the whole rule; those are read here.
struct WrittenRule {
    icalrecurrencetype rule;          // freq is ICAL_NO_RECURRENCE when libical cannot read it
    std::int64_t interval = 1;
    std::optional<std::int64_t> count;
    std::string badPart;              // "INTERVAL=0": a part that is no number of at least 1
};

WrittenRule readRule(std::string_view text)
{
    WrittenRule out;
    std::string rest;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find(';', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view part = text.substr(at, end - at);
        at = end + 1;
        const std::size_t eq = part.find('=');
        const std::string key = upper(part.substr(0, eq));
        if (key == "INTERVAL" || key == "COUNT") {
            const auto n = eq == std::string_view::npos ? std::nullopt : wholeNumber(part.substr(eq + 1));
            if (!n || *n < 1) {
                out.badPart = std::string(part);
                continue;
            }
            (key == "COUNT" ? out.count.emplace() : out.interval) = *n;
        } else if (!part.empty()) {
            rest += rest.empty() ? "" : ";";
            rest += part;
        }
    }
    icalerror_clear_errno();
    out.rule = icalrecurrencetype_from_string(rest.c_str());
    icalerror_clear_errno();
    return out;
}

// The date count - 1 steps of the reminder's rule after start: RFC 5545 counts the start as the
// first date. In closed form, so that a COUNT of a billion takes no longer than one of ten;
// nothing when it lies past the last storable date.
std::optional<Date> lastOfCount(const TReminderRec& r, Date start, std::int64_t count)
{
    const std::int64_t steps = count - 1;
    const year_month_day ymd(start);
    const std::int64_t daysLeft = (LastStorableDate - start).count();
    const std::int64_t monthsLeft = (9999 - int(ymd.year())) * 12 + (12 - int(unsigned(ymd.month())));
    auto afterDays = [&](std::int64_t each) -> std::optional<Date> {
        if (steps > daysLeft / each)
            return std::nullopt;
        return start + days(steps * each);
    };
    auto afterMonths = [&](std::int64_t each, bool lastDay) -> std::optional<Date> {
        if (steps > monthsLeft / each)
            return std::nullopt;
        const year_month ym = year_month(ymd.year(), ymd.month()) + months(steps * each);
        return Date(lastDay ? year_month_day(ym / last) : ym / ymd.day());
    };
    switch (r.Frequency) {
    case frDaily: return afterDays(1);
    case frEveryNDays: return afterDays(r.FreqInt);
    case frWeekly: return afterDays(7);
    case frBiWeekly: return afterDays(14);
    case frEveryNWeeks: return afterDays(7 * std::int64_t(r.FreqInt));
    case frMonthly: return afterMonths(1, false);
    case frSemiAnnually: return afterMonths(6, false);
    case frEveryNMonths: return afterMonths(r.FreqInt, false);
    case frLastDayOfMonth: return afterMonths(1, true);
    case frAnnually: return afterMonths(12, false);
    case frEveryNYears: return afterMonths(12 * std::int64_t(r.FreqInt), false);
    case frNTimesPerWeek: {
        // Every week holds the same chosen days: whole weeks first, then day by day.
        const auto chosenDays = std::int64_t(chosen(r.WeekDays.bytes, 7).size());
        if (steps == 0)
            return start;
        const std::int64_t weeks = (steps - 1) / chosenDays;
        std::int64_t left = (steps - 1) % chosenDays + 1;
        if (weeks > daysLeft / 7)
            return std::nullopt;
        Date d = start + days(weeks * 7);
        while (left > 0) {
            d += days(1);
            left -= r.WeekDays.isOn(DayOfWeek(d)) ? 1 : 0;
        }
        return d <= LastStorableDate ? std::optional<Date>(d) : std::nullopt;
    }
    case frNTimesPerMonth: {
        // A month's dates depend only on its length, and 400 years repeat the lengths.
        auto isDate = [&r](int day, int length) {
            return (day <= 30 && r.MonthDays.isOn(day)) || (day == length && r.MonthDays.isOn(31));
        };
        auto inMonth = [&](int length) {
            int n = 0;
            for (int day = 1; day <= length; ++day)
                n += isDate(day, length) ? 1 : 0;
            return std::int64_t(n);
        };
        const std::int64_t per400Years = 2800 * inMonth(31) + 1600 * inMonth(30) + 303 * inMonth(28) + 97 * inMonth(29);
        auto lengthOf = [](year_month ym) {
            return int(unsigned(year_month_day_last(ym.year(), month_day_last(ym.month())).day()));
        };
        std::int64_t left = steps;
        year_month ym(ymd.year(), ymd.month());
        for (int day = int(unsigned(ymd.day())) + 1; left > 0 && day <= lengthOf(ym); ++day)
            if (isDate(day, lengthOf(ym)) && --left == 0)
                return Date(ym / day);
        if (left == 0)
            return start;
        ym += months(1);
        if (left > per400Years) {
            const std::int64_t cycles = (left - 1) / per400Years;
            if (cycles > 9999 / 400)
                return std::nullopt;
            ym += years(int(cycles) * 400);
            left -= cycles * per400Years;
        }
        for (; int(ym.year()) <= 9999; ym += months(1)) {
            const int length = lengthOf(ym);
            if (left > inMonth(length)) {
                left -= inMonth(length);
                continue;
            }
            for (int day = 1;; ++day)
                if (isDate(day, length) && --left == 0)
                    return Date(ym / day);
        }
        return std::nullopt;
    }
    default:
        return start;
    }
}

// Seconds of an RFC 5545 duration ("-P1W", "-PT15M", "P1DT12H"), summed in 64 bits and kept
// within Huge; nothing when the text is not one.
std::optional<std::int64_t> durationSeconds(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || std::toupper(static_cast<unsigned char>(text.front())) != 'P')
        return std::nullopt;
    text.remove_prefix(1);
    bool inTime = false, any = false;
    std::int64_t total = 0;
    while (!text.empty()) {
        if (std::toupper(static_cast<unsigned char>(text.front())) == 'T' && !inTime) {
            inTime = true;
            text.remove_prefix(1);
            continue;
        }
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        const auto n = wholeNumber(text.substr(0, digits));
        if (!n || digits == text.size())
            return std::nullopt;
        const char unit = char(std::toupper(static_cast<unsigned char>(text[digits])));
        const std::int64_t scale = !inTime && unit == 'W' ? 604800 : !inTime && unit == 'D' ? 86400
                                 : inTime && unit == 'H' ? 3600 : inTime && unit == 'M' ? 60
                                 : inTime && unit == 'S' ? 1 : 0;
        if (scale == 0)
            return std::nullopt;
        total = std::min(total + std::min(*n, Huge / scale) * scale, Huge);
        text.remove_prefix(digits + 1);
        any = true;
    }
    if (!any)
        return std::nullopt;
    return negative ? -total : total;
}

// The end of an event, the reference of an alarm RELATED=END: DTEND, or the start and its
// DURATION, or the day after an all-day start (RFC 5545's default); a to-do's is its due date.
icaltimetype endOf(icalcomponent* c, const icaltimetype& first)
{
    if (icalcomponent_isa(c) == ICAL_VTODO_COMPONENT)
        return first;
    const icaltimetype end = icalcomponent_get_dtend(c);
    if (!icaltime_is_null_time(end))
        return end;
    return first.is_date ? icaltime_add(first, icaldurationtype_from_int(86400)) : first;
}

// The last local day an event covers: an all-day event's end is the day after its last.
std::optional<Date> lastDayOf(icalcomponent* c, const icaltimetype& first)
{
    const icaltimetype end = endOf(c, first);
    const auto day = localDate(end);
    if (!day)
        return std::nullopt;
    const bool endsAtMidnight = end.is_date || localSecondsOfDay(end) == 0;
    // Times in two zones are compared as the moments they stand for, which libical would
    // convert as slowly as any time after its last kept year.
    const bool twoZones = !end.is_date && !first.is_date && end.zone && first.zone && end.zone != first.zone;
    const bool later = twoZones ? momentOf(end) > momentOf(first) : icaltime_compare(end, first) > 0;
    return endsAtMidnight && later ? *day - days(1) : *day;
}

// Days of notice from the earliest alarm: how many days before the start date it goes off.
std::int64_t noticeDaysOf(icalcomponent* c, const icaltimetype& start, Date startDate)
{
    std::int64_t best = 0;
    for (icalcomponent* alarm = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
        for (const std::string& text : writtenLines(alarm, "TRIGGER")) {
            const WrittenLine trigger = splitLine(text);
            auto has = [&trigger](std::string_view param) {
                return std::find(trigger.params.begin(), trigger.params.end(), param) != trigger.params.end();
            };
            std::int64_t days = 0;
            if (has("VALUE=DATE-TIME")) {
                const icaltimetype when = icaltime_from_string(trigger.value.c_str());
                icalerror_clear_errno();
                const auto date = localDate(when);
                if (!date)
                    continue;
                days = (startDate - *date).count();
            } else {
                const auto offset = durationSeconds(trigger.value);
                if (!offset)
                    continue;
                const icaltimetype from = has("RELATED=END") ? endOf(c, start) : start;
                const auto fromDate = localDate(from);
                if (!fromDate)
                    continue;
                const std::int64_t at = localSecondsOfDay(from) + *offset;
                // Floor division: an alarm at 23:00 the evening before is one day ahead.
                const std::int64_t dayOffset = at >= 0 ? at / 86400 : -((-at + 86399) / 86400);
                days = (startDate - *fromDate).count() - dayOffset;
            }
            best = std::max(best, days);
        }
    }
    return best;
}

// The same wall-clock time of a date-time on another day of its own calendar.
icaltimetype onDay(icaltimetype t, Date d)
{
    const year_month_day ymd(d);
    t.year = int(ymd.year());
    t.month = int(unsigned(ymd.month()));
    t.day = int(unsigned(ymd.day()));
    return t;
}

// Whether the event's dates, as the rule gives them in the event's own time zone, all fall
// `shift` days later here: clocks that change on different days in the two zones can move a
// time near midnight across it for a few weeks. Looked at over the rule's dates of a year.
bool steadyShift(const TReminderRec& rule, const icaltimetype& first, Date zoneStart, int shift)
{
    for (Date d = zoneStart; d <= zoneStart + days(370);) {
        const auto here = localDate(onDay(first, d));
        if (!here || (*here - d).count() != shift)
            return false;
        const auto next = NextRuleDate(rule, d);
        if (!next || *next <= d)
            break;
        d = *next;
    }
    return true;
}

// The rule moved by `shift` days, from a rule in the event's own time zone to one whose dates
// are the same dates here; nothing when no rule gives them.
std::optional<TReminderRec> shiftedRule(const TReminderRec& rule, Date zoneStart, int shift)
{
    if (shift == 0)
        return rule;
    TReminderRec moved = rule;
    const Date start = zoneStart + days(shift);
    moved.StartDate = FormatDateText(start);
    const int week = ((shift % 7) + 7) % 7;
    switch (rule.Frequency) {
    case frNTimesPerWeek:
        for (int d = 1; d <= 7; ++d)
            moved.WeekDays.set((d - 1 + week) % 7 + 1, rule.WeekDays.isOn(d));
        break;
    case frNTimesPerMonth:
        std::memset(moved.MonthDays.bytes, 0, sizeof moved.MonthDays.bytes);
        for (int d = 1; d <= 31; ++d) {
            if (!rule.MonthDays.isOn(d))
                continue;
            if (d == 31 || d + shift < 1 || d + shift > 28)
                return std::nullopt;
            moved.MonthDays.set(d + shift, true);
        }
        break;
    case frLastDayOfMonth:
        // The day after each month's last is the first of the next.
        if (shift != 1)
            return std::nullopt;
        moved.Frequency = frMonthly;
        break;
    default:
        break;
    }
    if (!plainRecurrence(moved, start, Use::Import))
        return std::nullopt;
    // A rule of the day of the month moved across a month's end gives other dates: compare.
    Date a = zoneStart, b = start;
    for (int n = 0; n < 60; ++n) {
        const auto nextA = NextRuleDate(rule, a);
        const auto nextB = NextRuleDate(moved, b);
        if (nextA.has_value() != nextB.has_value() || (nextA && *nextA + days(shift) != *nextB))
            return std::nullopt;
        if (!nextA || *nextA <= a || *nextA > LastCalendarDate)
            break;
        a = *nextA;
        b = *nextB;
    }
    return moved;
}

// What an event's standard properties say of its dates, in one form however a calendar wrote
// them: its start, its rules as libical reads them, and the set of its listed dates.
std::string scheduleOf(icalcomponent* c, Date start, const std::vector<std::string>& rules, std::vector<Date> listed)
{
    const icaltimetype first = icalcomponent_get_dtstart(c);
    std::string out = first.is_date ? std::string(icaltime_as_ical_string(first)) : "not a date";
    for (const std::string& line : rules) {
        const WrittenRule written = readRule(line);
        char* rule = icalrecurrencetype_as_string_r(const_cast<icalrecurrencetype*>(&written.rule));
        out += ";" + std::string(rule ? rule : "") + "/" + std::to_string(written.interval) + "/"
            + std::to_string(written.count.value_or(0)) + "/" + written.badPart;
        icalmemory_free_buffer(rule);
    }
    listed.push_back(start);
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    for (const Date d : listed)
        out += "," + std::to_string(d.time_since_epoch().count());
    return out;
}

std::vector<std::string> categoriesOf(icalcomponent* c)
{
    std::vector<std::string> out;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_CATEGORIES_PROPERTY))
        if (const char* category = icalproperty_get_categories(p))
            out.emplace_back(category);
    std::sort(out.begin(), out.end());
    return out;
}

// Where the event's standard properties still say what Quorvel wrote for its own values, those
// values hold (they say more than a calendar can: the form of a date, a rule no recurrence
// holds); where another calendar changed them, the standard ones are what is imported. Gives
// true when the dates and the rule are Quorvel's own.
bool takeOwnWhereUnchanged(icalcomponent* c, const icaltimetype& first, Date start, const TReminderRec& own,
                           TReminderRec& r)
{
    r.RecVersion = own.RecVersion;
    const auto ownStart = TryParseDateText(own.StartDate.view());
    const auto ownEnd = TryParseDateText(own.EndDate.view());
    if (!ownStart || !ownEnd)
        return false;
    const Component written(icalcomponent_new(ICAL_VEVENT_COMPONENT));
    const std::vector<Date> ownListed = addStandardProperties(written.get(), own, *ownStart, *ownEnd);

    if (categoriesOf(c) == categoriesOf(written.get()))
        r.ReminderType = own.ReminderType;
    if (noticeDaysOf(c, first, start) == std::max(own.NoticeDays, 0))
        r.NoticeDays = own.NoticeDays;

    // Only dates of the form Quorvel writes: "VALUE=DATE", eight digits each.
    std::vector<Date> listed;
    for (const std::string& line : writtenLines(c, "RDATE")) {
        const WrittenLine rdate = splitLine(line);
        if (rdate.params != std::vector<std::string>{"VALUE=DATE"})
            return false;
        for (std::size_t at = 0; at <= rdate.value.size(); at += 9) {
            const std::string_view value = std::string_view(rdate.value).substr(at, 8);
            const auto day = value.size() == 8 && value.find_first_not_of("0123456789") == std::string_view::npos
                ? dateOf(icaltime_from_string(std::string(value).c_str())) : std::nullopt;
            if (!day || (at + 8 < rdate.value.size() && rdate.value[at + 8] != ','))
                return false;
            listed.push_back(*day);
        }
    }
    std::vector<std::string> rules;
    for (const std::string& line : writtenLines(c, "RRULE"))
        rules.push_back(splitLine(line).value);
    std::vector<std::string> ownRules;
    for (icalproperty* p = icalcomponent_get_first_property(written.get(), ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(written.get(), ICAL_RRULE_PROPERTY))
        ownRules.emplace_back(icalproperty_get_value_as_string(p));
    if (icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY)
        || icalcomponent_get_first_property(c, ICAL_EXRULE_PROPERTY)
        || scheduleOf(c, start, rules, std::move(listed)) != scheduleOf(written.get(), *ownStart, ownRules, ownListed))
        return false;
    r.StartDate = own.StartDate.view();
    r.EndDate = own.EndDate.view();
    r.Frequency = own.Frequency;
    r.FreqInt = own.FreqInt;
    r.WeekDays = own.WeekDays;
    r.MonthDays = own.MonthDays;
    return true;
}

struct EventOutcome {
    enum Kind { Imported, OneTime, Skipped } kind = Imported;
    std::vector<std::string> lines;
};

EventOutcome importComponent(icalcomponent* c, TReminderRec& r)
{
    const bool isTodo = icalcomponent_isa(c) == ICAL_VTODO_COMPONENT;
    bool lost = false;
    constexpr std::size_t textCapacity = decltype(TReminderRec::ReminderText)::Capacity;
    const std::string summary = withoutControls(leading(icalcomponent_get_summary(c), textCapacity, false), false);
    const std::string text = fitted(utf8ToRecord(summary, lost), textCapacity);
    const std::string name = inQuotes(summary);

    if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
        return {EventOutcome::Skipped, {"Skipped " + name + ": a changed date of a recurring event"}};
    const icalproperty_status status = icalcomponent_get_status(c);
    if (status == ICAL_STATUS_CANCELLED)
        return {EventOutcome::Skipped, {"Skipped " + name + ": it is cancelled"}};
    if (isTodo && (status == ICAL_STATUS_COMPLETED || icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY)))
        return {EventOutcome::Skipped, {"Skipped " + name + ": the to-do is done"}};

    icalproperty* startProp = icalcomponent_get_first_property(c, isTodo ? ICAL_DUE_PROPERTY : ICAL_DTSTART_PROPERTY);
    if (!startProp)
        return {EventOutcome::Skipped, {"Skipped " + name + (isTodo ? ": the to-do has no due date" : ": it has no start date")}};
    const icaltimetype first = isTodo ? icalcomponent_get_due(c) : icalcomponent_get_dtstart(c);
    const auto start = localDate(first);
    if (!start)
        return {EventOutcome::Skipped, {"Skipped " + name + ": its date cannot be read"}};

    r = TReminderRec{};
    r.RecVersion = ProgramMajorVersion;
    // The reminder the event came from, or the one an earlier import of it made: the import
    // updates that reminder.
    if (const char* uid = icalcomponent_get_uid(c); uid && *uid)
        SetIdentity(r, IdentityFromUid(uid).value_or(IdentityForForeignUid(uid)));
    r.ReminderText = text;
    r.ReminderType = isTodo ? rtTaskReminder : rtEventReminder;
    // A type's name as category brings the type back from calendars that drop our own properties.
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_CATEGORIES_PROPERTY)) {
        const char* category = icalproperty_get_categories(p);
        for (std::size_t t = 0; category && t < CategoryNames.size(); ++t)
            if (CategoryNames[t] == category)
                r.ReminderType = std::uint8_t(t);
    }
    r.StartDate = FormatDateText(*start);
    r.EndDate = FormatDateText(LastStorableDate);
    r.Frequency = frOneTime;
    r.FreqInt = 1;
    const std::int64_t notice = noticeDaysOf(c, first, *start);
    r.NoticeDays = std::int32_t(std::min<std::int64_t>(notice, INT32_MAX));
    constexpr std::size_t notesCapacity = decltype(TReminderRec::Notes)::Capacity;
    if (const char* description = icalcomponent_get_description(c))
        r.Notes = fitted(textToNotes(utf8ToRecord(withoutControls(notesToText(leading(description, notesCapacity, true)), true),
                                                  lost)),
                         notesCapacity);

    EventOutcome outcome;
    if (lost)
        outcome.lines.push_back("Imported " + name + " with \"?\" for the characters the data file cannot hold");
    if (const auto last = lastDayOf(c, first); !isTodo && last && *last > *start)
        outcome.lines.push_back("Imported " + name + " on its first day, " + FormatDateText(*start)
                                + ": the event lasts until " + FormatDateText(*last));
    if (notice > INT32_MAX)
        outcome.lines.push_back("Imported " + name + " with " + std::to_string(INT32_MAX) + " days of notice: its alarm "
                                + std::to_string(notice) + " days ahead is more than a reminder holds");
    if (const auto own = ownFields(c, *start, r); own && takeOwnWhereUnchanged(c, first, *start, *own, r))
        return outcome;

    // Anything but one plain recurrence rule is more than a reminder's rule can hold.
    const std::vector<std::string> rules = writtenLines(c, "RRULE");
    const bool extraDates = !writtenLines(c, "RDATE").empty()
        || icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY)
        || icalcomponent_get_first_property(c, ICAL_EXRULE_PROPERTY);
    if (rules.empty() && !extraDates)
        return outcome;
    auto oneTime = [&](const std::string& why) {
        outcome.kind = EventOutcome::OneTime;
        outcome.lines.push_back("Imported " + name + " as a one-time reminder on " + FormatDateText(*start) + ": " + why);
        return outcome;
    };
    if (rules.size() > 1 || extraDates)
        return oneTime("no rule holds its recurrence of several rules or single dates");
    const std::string ruleLine = withoutControls(splitLine(rules[0]).value, false);
    const WrittenRule written = readRule(ruleLine);
    if (!written.badPart.empty())
        return oneTime("its recurrence " + ruleLine + " has " + written.badPart + ", which is no number of at least 1");
    const icalrecurrencetype& rule = written.rule;
    if (rule.freq == ICAL_NO_RECURRENCE)
        return oneTime("its recurrence " + ruleLine + " cannot be read");
    if (written.interval > INT32_MAX)
        return oneTime("the interval of its recurrence " + ruleLine + " is larger than a reminder's rule holds");
    // The rule's days are those of the event's own time zone; the reminder's are the local dates
    // the user sees, which for a time near midnight elsewhere lie a day or so off.
    const auto zoneStart = dateOf(first);
    TReminderRec mapped = r;
    if (!zoneStart || !mapRecurrence(rule, std::int32_t(written.interval), *zoneStart, mapped))
        return oneTime("no rule holds its recurrence " + ruleLine);
    if (!first.is_date && (first.zone || icaltime_is_utc(first))) {
        const int shift = int((*start - *zoneStart).count());
        if (!steadyShift(mapped, first, *zoneStart, shift))
            return oneTime("at its time of day in its time zone, its dates fall on different days here as the "
                           "clocks change");
        const auto moved = shiftedRule(mapped, *zoneStart, shift);
        if (!moved)
            return oneTime("its dates, a day off here from its time zone's, follow no rule " + ruleLine);
        mapped = *moved;
    }
    if (!icaltime_is_null_time(rule.until)) {
        auto until = localDate(rule.until);
        // A date-time limit before the event's time of day excludes that day.
        if (until && !rule.until.is_date && localSecondsOfDay(rule.until) < localSecondsOfDay(first))
            until = *until - days(1);
        if (!until)
            return oneTime("its end date cannot be read");
        mapped.EndDate = FormatDateText(std::max(*until, *start));
    } else if (written.count) {
        mapped.EndDate = FormatDateText(lastOfCount(mapped, *start, *written.count).value_or(LastStorableDate));
    }
    r = mapped;
    return outcome;
}

// --- reading the text ---------------------------------------------------------------------

// A calendar nests its events and their alarms, or a time zone and its rules, and little else;
// anything deeper is no calendar, and libical's recursive free would overflow the stack on it.
constexpr std::size_t MaxNesting = 10;
// A real time zone changes its clock once a year in each of its rules. One that changes it
// more often (hourly, every minute) would have libical expand millions of changes from the
// rule's first year on when it converts a time; so would thousands of rules.
constexpr int MaxZoneChangesPerYear = 2;
constexpr int MaxZoneRules = 500;
// libical works out every change of a zone's rule from the rule's first year on, up to the
// year 2582 at the most, some microseconds each: a few dozen zones from the year 1, or a
// hundred from 1601 as some programs write them, and no more.
constexpr int LastExpandedZoneYear = 2582;
constexpr long long MaxZoneRuleYears = 200'000;
// libical takes a few hundred bytes for each line, value of a list and parameter; a calendar of
// a thousand reminders has some tens of thousands of them. Well beyond that, the file is refused
// before libical's memory grows past bounds.
constexpr std::size_t MaxEntries = 250'000;
// Progress is told after this many lines or bytes read, whichever come first, and after this
// many events mapped: often enough for its dialog to repaint.
constexpr std::size_t ProgressLines = 1000;
constexpr std::size_t ProgressBytes = 64 * 1024;
constexpr std::size_t ProgressStep = 64;

struct ParserDeleter { void operator()(icalparser* p) const { icalparser_free(p); } };

// Feeds libical one unfolded line at a time, so that nothing reaches it nested too deep, and
// collects every calendar of the stream (a file may hold several, one after another).
class CalendarReader {
public:
    CalendarReader(const std::string& fileName, const ImportProgress& progress)
        : fileName_(fileName), progress_(progress), parser_(icalparser_new())
    {
    }

    std::vector<Component> read(std::string_view text)
    {
        std::string_view body = text;
        if (body.substr(0, 3) == "\xEF\xBB\xBF")
            body.remove_prefix(3);
        if (body.find_first_not_of(" \t\r\n") == std::string_view::npos)
            throw ECalendarError(fileName_ + " is empty");
        // libical reads up to a NUL byte.
        if (body.find('\0') != std::string_view::npos)
            throw notCalendar();
        std::string line;
        std::size_t reported = 0, lines = 0;
        for (std::size_t at = 0; at < body.size();) {
            std::size_t end = body.find_first_of("\r\n", at);
            if (end == std::string_view::npos)
                end = body.size();
            const std::string_view physical = body.substr(at, end - at);
            at = end < body.size() && body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n' ? end + 2
                                                                                                  : end + 1;
            // A line that starts with a blank continues the one before (RFC 5545 folding).
            if (!physical.empty() && (physical.front() == ' ' || physical.front() == '\t') && !line.empty()) {
                line.append(physical.substr(1));
                continue;
            }
            feed(line);
            line.assign(physical);
            if (progress_ && (++lines % ProgressLines == 0 || at - reported >= ProgressBytes)) {
                reported = at;
                if (!progress_(at, body.size()))
                    throw EImportCancelled(fileName_);
            }
        }
        feed(line);
        // A calendar cut short is closed where it ends (libical's own clean-up would leave the
        // calendar it returns to be freed twice).
        while (!open_.empty()) {
            line = "END:" + open_.back();
            feed(line);
        }
        if (calendars_.empty())
            throw notCalendar();
        return std::move(calendars_);
    }

private:
    ECalendarError notCalendar() const { return ECalendarError(fileName_ + " is not an iCalendar file"); }

    void feed(std::string& line)
    {
        if (line.empty())
            return;
        // Names are short: a long one is none of those looked for here, and is not copied.
        const std::string_view whole(line);
        const std::string name = upper(whole.substr(0, std::min<std::size_t>(whole.find_first_of(";:"), 64)));
        const auto value = [&whole] {
            const std::size_t colon = whole.find(':');
            return colon == std::string_view::npos ? std::string() : upper(whole.substr(colon + 1));
        };
        // An event's listed dates stay one line of text (below), however many they are.
        const bool listedDates = name == "RDATE" && !open_.empty() && (open_.back() == "VEVENT" || open_.back() == "VTODO");
        entries_ += 1;
        for (std::size_t i = 0; i < line.size() && !listedDates; ++i)
            if ((line[i] == ',' || line[i] == ';') && (i == 0 || line[i - 1] != '\\'))
                ++entries_;
        if (entries_ > MaxEntries)
            throw ECalendarError(fileName_ + " holds more than " + std::to_string(MaxEntries)
                                 + " lines and values, more than any calendar of reminders");
        if (name == AsWritten)
            return;
        if (name == "BEGIN") {
            open_.push_back(value());
            if (open_.size() == 1 && open_.back() != "VCALENDAR")
                throw notCalendar();
            if (open_.size() > MaxNesting)
                throw ECalendarError(fileName_ + " nests its components more than " + std::to_string(MaxNesting)
                                     + " deep, which no calendar does");
        } else if (open_.empty()) {
            throw notCalendar();
        } else if (name == "END") {
            open_.pop_back();
        } else if ((name == "RRULE" && (open_.back() == "VEVENT" || open_.back() == "VTODO")) || listedDates
                   || (name == "TRIGGER" && open_.back() == "VALARM")) {
            std::string wrapped(AsWritten);
            wrapped += ':';
            for (const char c : line) {
                if (c == '\\')
                    wrapped += '\\';   // libical unescapes the value of its own kind of property
                wrapped += c;
            }
            line = std::move(wrapped);
        }
        if (icalcomponent* root = icalparser_add_line(parser_.get(), line.data()))
            calendars_.emplace_back(root);
    }

    const std::string& fileName_;
    const ImportProgress& progress_;
    std::unique_ptr<icalparser, ParserDeleter> parser_;
    std::vector<std::string> open_;     // the components around the line, outermost first
    std::vector<Component> calendars_;
    std::size_t entries_ = 0;
};

// Refuses a time zone whose rules would make libical expand more changes than any real zone
// has, before anything converts a time with it.
// How often a zone's rule changes the clock in the three years from its start, counted only
// as far as the limit needs.
int changesIn3Years(icalrecurrencetype rule, icaltimetype from)
{
    if (icaltime_is_null_time(from))
        return 0;
    rule.count = 0;
    icaltimetype until = from;
    until.year += 3;
    if (icaltime_is_null_time(rule.until) || icaltime_compare(rule.until, until) > 0)
        rule.until = until;
    icalrecur_iterator* it = icalrecur_iterator_new(rule, from);
    if (!it)
        return 0;
    int changes = 0;
    while (changes <= 3 * MaxZoneChangesPerYear && !icaltime_is_null_time(icalrecur_iterator_next(it)))
        ++changes;
    icalrecur_iterator_free(it);
    return changes;
}

// What the time zones of a file add up to.
struct ZoneTally {
    int rules = 0;
    long long ruleYears = 0;   // the years libical may expand the rules through
};

// Refuses a time zone whose rules would make libical expand more changes than any real zone
// has, before anything converts a time with it. tally counts over the whole file.
void checkZones(icalcomponent* calendar, const std::string& fileName, ZoneTally& tally)
{
    for (icalcomponent* zone = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); zone;
         zone = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
        for (icalcomponent* part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part;
             part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
            // Collected first: reading the start moves the component's one property cursor.
            std::vector<icalproperty*> rrules;
            for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
                 p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY))
                rrules.push_back(p);
            const icaltimetype from = icalcomponent_get_dtstart(part);
            for (icalproperty* p : rrules) {
                icalproperty* tzid = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
                const char* id = tzid ? icalproperty_get_tzid(tzid) : nullptr;
                const std::string what = fileName + ": the time zone \"" + (id ? id : "") + "\" ";
                if (++tally.rules > MaxZoneRules)
                    throw ECalendarError(what + "brings the file's time zone rules past " + std::to_string(MaxZoneRules)
                                         + ", more than any calendar holds");
                const icalrecurrencetype rule = icalproperty_get_rrule(p);
                if (rule.freq != ICAL_YEARLY_RECURRENCE || changesIn3Years(rule, from) > 3 * MaxZoneChangesPerYear)
                    throw ECalendarError(what + "changes its clock more often than a time zone does ("
                                         + ruleText(p) + ")");
                const int last = icaltime_is_null_time(rule.until) ? LastExpandedZoneYear
                                                                   : std::min(rule.until.year, LastExpandedZoneYear);
                if (!icaltime_is_null_time(from))
                    tally.ruleYears += std::max(0, last - from.year);
                if (tally.ruleYears > MaxZoneRuleYears)
                    throw ECalendarError(what + "brings the years the file's time zone rules run through past "
                                         + std::to_string(MaxZoneRuleYears) + ", more than any calendar needs");
            }
        }
    }
}

} // namespace

CalendarExport ExportCalendar(std::span<const TReminderRec> records, std::time_t stamp)
{
    Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Quorvel//Reminders//EN"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    const icaltimetype dtstamp = icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone());

    // Each event is made, written and freed in turn, so a long list of dates never stands in
    // memory as a tree of properties.
    CalendarExport result;
    const Buffer head(icalcomponent_as_ical_string_r(calendar.get()));
    const std::string_view headText = head.get();
    result.text = headText.substr(0, headText.rfind("END:VCALENDAR"));
    for (const TReminderRec& r : records) {
        if (r.isDeleted())
            continue;
        const auto start = TryParseDateText(r.StartDate.view());
        const auto end = TryParseDateText(r.EndDate.view());
        if (!start || !end) {
            const std::string_view bad = start ? r.EndDate.view() : r.StartDate.view();
            result.skipped.push_back("Left out " + quoted(r.ReminderText.view()) + ": " + InvalidDateMessage(bad));
            continue;
        }
        if (*start > LastCalendarDate) {
            result.skipped.push_back("Left out " + quoted(r.ReminderText.view())
                                     + ": its date lies after the year 3000, which calendars do not hold");
            continue;
        }
        result.text += exportEvent(r, *start, *end, ReminderUid(IdentityOf(r)), dtstamp);
        ++result.exported;
    }
    result.text += "END:VCALENDAR\r\n";
    return result;
}

CalendarImport ParseCalendar(std::string_view text, const std::string& fileName, const ImportProgress& progress)
{
    const std::vector<Component> calendars = CalendarReader(fileName, progress).read(text);
    ZoneTally zones;
    for (const Component& calendar : calendars)
        checkZones(calendar.get(), fileName, zones);
    CalendarImport result;
    std::size_t mapped = 0;
    for (const Component& calendar : calendars) {
        for (const icalcomponent_kind kind : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT}) {
            for (icalcomponent* c = icalcomponent_get_first_component(calendar.get(), kind); c;
                 c = icalcomponent_get_next_component(calendar.get(), kind)) {
                if (progress && ++mapped % ProgressStep == 0 && !progress(text.size(), text.size()))
                    throw EImportCancelled(fileName);
                ++result.events;
                TReminderRec r{};
                const EventOutcome outcome = importComponent(c, r);
                result.lines.insert(result.lines.end(), outcome.lines.begin(), outcome.lines.end());
                if (outcome.kind == EventOutcome::Skipped) {
                    ++result.skipped;
                    continue;
                }
                if (outcome.kind == EventOutcome::OneTime)
                    ++result.oneTime;
                result.reminders.push_back(r);
            }
        }
    }
    return result;
}

void RequireCalendarMapping() {}

} // namespace Common
