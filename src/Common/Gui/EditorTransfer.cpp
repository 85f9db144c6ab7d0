// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/EditorTransfer.h"

#include "Common/DateText.h"
#include "Common/Errors.h"
#include "Common/Gui/DateField.h"
#include "Common/Gui/RecordText.h"
#include "Common/Gui/ReminderForm.h"
#include "Common/ReminderTable.h"
#include "Common/TextConversion.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <optional>

namespace Gui {
namespace {

// Julian day of 1970-01-01, the epoch of sys_days.
constexpr qint64 EpochJulianDay = 2440588;

QDate toQDate(Common::Date d)
{
    return QDate::fromJulianDay(d.time_since_epoch().count() + EpochJulianDay);
}

Common::Date fromQDate(QDate d)
{
    return Common::Date(std::chrono::days(d.toJulianDay() - EpochJulianDay));
}

// The notes as typed, line breaks as CR LF. The raw text, because the plain one turns
// no-break spaces into spaces.
QString notesOf(const ReminderForm& form)
{
    QString notes = form.txtNotes->document()->toRawText();
    notes.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    notes.replace(QChar::LineSeparator, QLatin1String("\r\n"));
    return notes;
}

// The day boxes count only while they are on this form; otherwise the flags stay as stored.
template <class Boxes>
bool boxesOn(const Boxes& boxes, const ReminderForm& form)
{
    for (int i = 1; i <= Boxes::size(); ++i)
        if (!boxes[i] || boxes[i]->parentWidget() != form.face())
            return false;
    return true;
}

template <class Boxes, class Flags>
void storeFlags(const Boxes& boxes, Flags& flags)
{
    for (int i = 1; i <= Boxes::size(); ++i)
        flags.set(i, boxes[i]->isChecked());
}

// The fields refuse what does not fit as it is typed; a text loaded longer than its field
// (lone CRs that became line breaks) is refused here rather than stored cut.
template <std::size_t N>
std::string whole(const QString& text, const Common::ShortString<N>&, std::string_view field)
{
    std::string bytes = ToRecord(text, field);
    if (bytes.size() > N)
        throw Common::EConvertError(std::string(field) + " holds at most " + std::to_string(N) + " characters, a line "
                            "break counting as two; this text has " + std::to_string(bytes.size()) + ".");
    return bytes;
}

} // namespace

void LoadForm(ReminderForm& form, int slot)
{
    const Common::TReminderRec& rec = Common::Reminders[slot];
    form.txtReminderText->setText(FromRecord(rec.ReminderText.view()));
    form.loadedText = form.txtReminderText->text();
    form.cmbReminderType->setCurrentIndex(rec.ReminderType);
    form.StartDate->load(toQDate(Common::ParseDateText(rec.StartDate.view())));
    form.EndDate->load(toQDate(Common::ParseDateText(rec.EndDate.view())));
    form.cmbFrequency->setCurrentIndex(rec.Frequency);
    form.txtFreqInt->setText(QString::number(rec.FreqInt));
    if (form.hasDayPanel())
        BuildDayPanel(form, slot);
    else
        form.applyIntervalRule();
    form.txtNoticeDays->setText(QString::number(rec.NoticeDays));
    form.txtNotes->setPlainText(WithLineBreaks(FromRecord(rec.Notes.view())));
    form.loadedNotes = notesOf(form);
}

void CopyFormToRecord(const ReminderForm& form, Common::TReminderRec& rec)
{
    // Both texts are converted before anything is stored, so a refused one changes nothing;
    // a text the user left alone stays as its bytes are.
    const QString text = form.txtReminderText->text();
    const QString notes = notesOf(form);
    const std::optional<std::string> textBytes =
        text == form.loadedText ? std::nullopt : std::optional(whole(text, rec.ReminderText, "Reminder Text"));
    const std::optional<std::string> notesBytes =
        notes == form.loadedNotes ? std::nullopt : std::optional(whole(notes, rec.Notes, "Reminder Notes"));
    if (textBytes)
        rec.ReminderText = *textBytes;
    const int type = form.cmbReminderType->currentIndex();
    if (type >= Common::rtEventReminder && type <= Common::rtMoneyReminder)
        rec.ReminderType = std::uint8_t(type);
    rec.StartDate = Common::FormatDateText(fromQDate(form.StartDate->value()));
    rec.EndDate = Common::FormatDateText(fromQDate(form.EndDate->value()));
    const int k = form.cmbFrequency->currentIndex();
    if (k >= Common::frOneTime && k <= Common::frNTimesPerMonth)
        rec.Frequency = std::uint8_t(k);
    rec.FreqInt = Common::StrToInt(ToRecord(form.txtFreqInt->text(), "Freq Interval"));
    if (k == Common::frNTimesPerWeek && boxesOn(WeekBoxes, form))
        storeFlags(WeekBoxes, rec.WeekDays);
    if (k == Common::frNTimesPerMonth && boxesOn(MonthBoxes, form))
        storeFlags(MonthBoxes, rec.MonthDays);
    rec.NoticeDays = Common::StrToInt(ToRecord(form.txtNoticeDays->text(), "Notice days"));
    if (notesBytes)
        rec.Notes = *notesBytes;
}

void StoreForm(const ReminderForm& form, int slot)
{
    Common::TReminderRec rec = Common::Reminders[slot];
    CopyFormToRecord(form, rec);
    Common::Reminders[slot] = rec;
}

} // namespace Gui
