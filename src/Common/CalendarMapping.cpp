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

// Control characters have no place in iCalendar text, and a CR would end its line there; they
// become blanks (tabs and, where lines are kept, line feeds stay). Readers drop the blanks at
// either end of a value, so they are dropped here too, the same on both ways.
std::string withoutControls(std::string text, bool keepLineFeeds)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && !(keepLineFeeds && c == '\n'))
            c = ' ';
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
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
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t) || t.year < 1 || t.year > 9999)
        return std::nullopt;
    const year_month_day ymd{year(t.year), month(unsigned(t.month)), day(unsigned(t.day))};
    if (!ymd.ok())
        return std::nullopt;
    return Date(ymd);
}

// The user's local date of a date or date-time; a date-time without a zone is already local.
std::optional<Date> localDate(const icaltimetype& t)
{
    if (t.is_date || (!t.zone && !icaltime_is_utc(t)))
        return dateOf(t);
    const icaltimezone* zone = icaltime_is_utc(t) ? icaltimezone_get_utc_timezone() : t.zone;
    const std::time_t when = icaltime_as_timet_with_zone(t, zone);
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
    const icaltimezone* zone = icaltime_is_utc(t) ? icaltimezone_get_utc_timezone() : t.zone;
    const std::time_t when = icaltime_as_timet_with_zone(t, zone);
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

bool intervalFits(std::int32_t n)
{
    return n >= 1 && n <= SHRT_MAX;
}

// The recurrence rule whose dates are exactly the reminder's, when its rule is a plain
// recurrence from this start date. startCounts: an RFC 5545 reader counts the start date as
// the first date even off the rule's pattern, so an import may accept that; an export does
// not, because some calendars refuse such an event.
std::optional<icalrecurrencetype> plainRecurrence(const TReminderRec& r, Date start, bool startCounts)
{
    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    const year_month_day ymd(start);
    const int dayOfMonth = int(unsigned(ymd.day()));
    const bool dayInEveryMonth = dayOfMonth <= 28;
    const bool february29 = unsigned(ymd.month()) == 2 && dayOfMonth == 29;
    auto make = [&rule](icalrecurrencetype_frequency freq, std::int32_t interval) {
        rule.freq = freq;
        rule.interval = short(interval);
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
        if (intervalFits(r.FreqInt))
            return make(ICAL_DAILY_RECURRENCE, r.FreqInt);
        break;
    case frEveryNWeeks:
        if (intervalFits(r.FreqInt))
            return make(ICAL_WEEKLY_RECURRENCE, r.FreqInt);
        break;
    case frEveryNMonths:
        if (intervalFits(r.FreqInt) && dayInEveryMonth)
            return make(ICAL_MONTHLY_RECURRENCE, r.FreqInt);
        break;
    case frEveryNYears:
        if (intervalFits(r.FreqInt) && !february29)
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

icalcomponent* exportEvent(const TReminderRec& r, Date start, Date end, const std::string& uid,
                           icaltimetype stamp)
{
    icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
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

    const std::vector<Date> dates = reminderDates(r, start, end);
    if (dates.size() > 1) {
        if (auto rule = plainRecurrence(r, start, false)) {
            if (end <= LastCalendarDate)
                rule->until = icalDate(end);
            icalcomponent_add_property(event, icalproperty_new_rrule(*rule));
        } else {
            for (std::size_t i = 1; i < dates.size(); ++i) {
                icaldatetimeperiodtype when{};
                when.time = icalDate(dates[i]);
                when.period = icalperiodtype_null_period();
                icalcomponent_add_property(event, icalproperty_new_rdate(when));
            }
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

    addX(event, XType, std::to_string(r.ReminderType));
    addX(event, XFrequency, std::to_string(r.Frequency));
    addX(event, XFreqInt, std::to_string(r.FreqInt));
    addX(event, XNoticeDays, std::to_string(r.NoticeDays));
    addX(event, XWeekDays, flagText(r.WeekDays.bytes, 7));
    addX(event, XMonthDays, flagText(r.MonthDays.bytes, 31));
    addX(event, XStartDate, r.StartDate.str());
    addX(event, XEndDate, r.EndDate.str());
    addX(event, XRecVersion, std::to_string(r.RecVersion));
    return event;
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

// Quorvel's own properties, when the event carries a complete and valid set of them.
bool restoreOwnFields(icalcomponent* c, Date start, TReminderRec& r)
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
        return false;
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
    r = x;
    return true;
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
bool mapRecurrence(const icalrecurrencetype& rule, Date start, TReminderRec& r)
{
    if (!onlyEnd(rule.by_second) || !onlyEnd(rule.by_minute) || !onlyEnd(rule.by_hour)
        || !onlyEnd(rule.by_year_day) || !onlyEnd(rule.by_week_no) || !onlyEnd(rule.by_set_pos)
        || (rule.rscale && *rule.rscale))
        return false;
    const year_month_day ymd(start);
    const int startMonth = int(unsigned(ymd.month()));
    const int startDay = int(unsigned(ymd.day()));
    const int interval = rule.interval < 1 ? 1 : rule.interval;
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
        if (!months.empty() || !monthDays.empty() || !weekDays.empty())
            return false;
        every(frDaily, frEveryNDays);
        break;
    case ICAL_WEEKLY_RECURRENCE:
        if (!months.empty() || !monthDays.empty())
            return false;
        if (weekDays.empty()) {
            every(frWeekly, frEveryNWeeks, frBiWeekly);
        } else {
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
    // The start may be off the pattern only where the rule then takes the pattern's next date.
    const bool startCounts = candidate.Frequency == frNTimesPerWeek || candidate.Frequency == frNTimesPerMonth;
    if (!plainRecurrence(candidate, start, startCounts))
        return false;
    r = candidate;
    return true;
}

// The last local date of a recurrence limited by COUNT; nothing when it runs too long to tell.
std::optional<Date> lastOfCount(const icalrecurrencetype& rule, icaltimetype first)
{
    icalrecur_iterator* it = icalrecur_iterator_new(rule, first);
    if (!it)
        return std::nullopt;
    std::optional<Date> last = localDate(first);
    for (int n = 0; n < 100000; ++n) {
        const icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t)) {
            icalrecur_iterator_free(it);
            return last;
        }
        last = localDate(t);
        if (!last)
            break;
    }
    icalrecur_iterator_free(it);
    return std::nullopt;
}

// Days of notice from the earliest alarm: how many days before the start date it goes off.
std::int32_t noticeDaysOf(icalcomponent* c, const icaltimetype& start, Date startDate)
{
    long best = 0;
    for (icalcomponent* alarm = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
        icalproperty* p = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!p)
            continue;
        const icaltriggertype trigger = icalproperty_get_trigger(p);
        long days = 0;
        if (!icaltime_is_null_time(trigger.time)) {
            if (const auto when = localDate(trigger.time))
                days = long((startDate - *when).count());
        } else {
            const long offset = long(icaldurationtype_as_int(trigger.duration));
            const long at = localSecondsOfDay(start) + offset;
            // Floor division: an alarm at 23:00 the evening before is one day ahead.
            days = at >= 0 ? 0 : (-at + 86399) / 86400;
        }
        best = std::max(best, days);
    }
    return std::int32_t(std::min<long>(best, INT32_MAX));
}

struct EventOutcome {
    enum Kind { Imported, OneTime, Skipped } kind = Imported;
    std::vector<std::string> lines;
};

EventOutcome importComponent(icalcomponent* c, TReminderRec& r)
{
    const bool isTodo = icalcomponent_isa(c) == ICAL_VTODO_COMPONENT;
    bool lost = false;
    const char* summary = icalcomponent_get_summary(c);
    const std::string text = fitted(utf8ToRecord(withoutControls(summary ? summary : "", false), lost),
                                    decltype(TReminderRec::ReminderText)::Capacity);
    const std::string name = inQuotes(summary ? summary : "");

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
    r.NoticeDays = noticeDaysOf(c, first, *start);
    if (const char* description = icalcomponent_get_description(c))
        r.Notes = fitted(textToNotes(utf8ToRecord(withoutControls(notesToText(description), true), lost)),
                         decltype(TReminderRec::Notes)::Capacity);

    EventOutcome outcome;
    if (lost)
        outcome.lines.push_back("Imported " + name + " with \"?\" for the characters the data file cannot hold");
    if (restoreOwnFields(c, *start, r))
        return outcome;

    // Anything but one plain recurrence rule is more than a reminder's rule can hold.
    const int rules = icalcomponent_count_properties(c, ICAL_RRULE_PROPERTY);
    const bool extraDates = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY)
        || icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY)
        || icalcomponent_get_first_property(c, ICAL_EXRULE_PROPERTY);
    if (rules == 0 && !extraDates)
        return outcome;
    auto oneTime = [&](const std::string& why) {
        outcome.kind = EventOutcome::OneTime;
        outcome.lines.push_back("Imported " + name + " as a one-time reminder on " + FormatDateText(*start) + ": " + why);
        return outcome;
    };
    if (rules > 1 || extraDates)
        return oneTime("no rule holds its recurrence of several rules or single dates");
    icalproperty* rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
    const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
    if (rule.freq == ICAL_NO_RECURRENCE)
        return oneTime("its recurrence cannot be read");
    TReminderRec mapped = r;
    if (!mapRecurrence(rule, *start, mapped))
        return oneTime("no rule holds its recurrence " + ruleText(rrule));
    if (!icaltime_is_null_time(rule.until)) {
        auto until = localDate(rule.until);
        // A date-time limit before the event's time of day excludes that day.
        if (until && !rule.until.is_date && localSecondsOfDay(rule.until) < localSecondsOfDay(first))
            until = *until - days(1);
        if (!until)
            return oneTime("its end date cannot be read");
        mapped.EndDate = FormatDateText(std::max(*until, *start));
    } else if (rule.count > 0) {
        const auto last = lastOfCount(rule, first);
        if (!last)
            return oneTime("its number of dates " + ruleText(rrule) + " runs too far to give an end date");
        mapped.EndDate = FormatDateText(*last);
    }
    r = mapped;
    return outcome;
}

} // namespace

CalendarExport ExportCalendar(std::span<const TReminderRec> records, std::time_t stamp)
{
    Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Quorvel//Reminders//EN"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    const icaltimetype dtstamp = icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone());

    CalendarExport result;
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
        icalcomponent_add_component(calendar.get(), exportEvent(r, *start, *end, ReminderUid(IdentityOf(r)), dtstamp));
        ++result.exported;
    }
    const Buffer text(icalcomponent_as_ical_string_r(calendar.get()));
    result.text = text.get();
    return result;
}

CalendarImport ParseCalendar(std::string_view text, const std::string& fileName)
{
    // libical reads up to a NUL byte and makes something of almost any text; an iCalendar
    // file starts with its calendar.
    std::string_view body = text;
    if (body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);
    while (!body.empty() && (body.front() == ' ' || body.front() == '\t' || body.front() == '\r' || body.front() == '\n'))
        body.remove_prefix(1);
    if (body.empty())
        throw ECalendarError(fileName + " is empty");
    constexpr std::string_view Begin = "BEGIN:VCALENDAR";
    const bool startsRight = body.size() >= Begin.size()
        && std::equal(Begin.begin(), Begin.end(), body.begin(),
                      [](char a, char b) { return a == std::toupper(static_cast<unsigned char>(b)); });
    if (!startsRight || body.find('\0') != std::string_view::npos)
        throw ECalendarError(fileName + " is not an iCalendar file");

    Component calendar(icalparser_parse_string(std::string(body).c_str()));
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT)
        throw ECalendarError(fileName + " is not an iCalendar file");

    CalendarImport result;
    for (const icalcomponent_kind kind : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT}) {
        for (icalcomponent* c = icalcomponent_get_first_component(calendar.get(), kind); c;
             c = icalcomponent_get_next_component(calendar.get(), kind)) {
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
    return result;
}

std::string ImportSummary(const CalendarImport& result, const std::string& fileName)
{
    return "Imported " + std::to_string(result.reminders.size()) + " reminders from " + fileName + " ("
        + std::to_string(result.oneTime) + " as one-time reminders, " + std::to_string(result.skipped)
        + " skipped)";
}

} // namespace Common
