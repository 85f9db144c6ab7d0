// SPDX-License-Identifier: GPL-3.0-or-later
// The add, edit and delete forms: what they show, what they store, and how they end.

#include "EditorTestSupport.h"
#include "LayoutChecks.h"

#include "Common/Errors.h"
#include "Common/Gui/EditorTransfer.h"
#include "Common/Gui/RecordText.h"
#include "Unit2/DeleteForm.h"
#include "Unit4/EditForm.h"
#include "Unit5/AddForm.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include "Common/Gui/DateField.h"
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolTip>

#include <cstring>
#include <filesystem>
#include <functional>

using namespace Common;
using namespace Gui;
using TestSupport::FillTable;
using TestSupport::MakeRecord;
using TestSupport::whileShown;
using TestSupport::choose;
using TestSupport::withFrequency;
using TestSupport::withDates;
using TestSupport::oneTimeReminder;
using TestSupport::everyNReminder;
using TestSupport::weekReminder;
using TestSupport::monthReminder;
using Unit2::LoadDeleteForm;
using Unit4::LoadEditForm;
using Unit4::StoreEditForm;
using Unit5::LoadAddForm;

namespace {

// Compares the whole record as raw bytes, so a change in day flags of a frequency that is not
// chosen, or in the unused tail of a text, counts as a difference even when the visible values
// agree.
bool sameBytes(const TReminderRec& a, const TReminderRec& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Sends the focus-out event straight to the field and returns once its handler has run. No real
// focus moves and the form need not be shown; the reason is what lets a handler tell tabbing away
// from a switch of windows.
void leaveField(QWidget* field, Qt::FocusReason reason = Qt::TabFocusReason)
{
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(field, &out);
}

// Follows Qt's focus chain from the given widget until it comes back there or reaches the form
// itself. It looks at the focus policy alone, so disabled and hidden widgets are listed too. The
// test stands at the end of the loop so that the starting widget is included.
QStringList tabOrder(QWidget* form, QWidget* first)
{
    QStringList names;
    QWidget* w = first;
    do {
        // Composite Qt widgets have inner children, such as the line edit of a date field, whose
        // names start with "qt_". They are no stops of the form's own design.
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().startsWith(QLatin1String("qt_")))
            names << w->objectName();
        w = w->nextInFocusChain();
    } while (w != first && w != form);
    return names;
}

// Picks the error boxes out of what the message box script recorded, in the order shown. Warnings
// are left out, so a test can count errors apart from them.
QList<Gui::ShownBox> errorsShown()
{
    QList<Gui::ShownBox> errors;
    for (const auto& b : Gui::MessageBoxScript::shown())
        if (b.kind == Gui::BoxKind::Error)
            errors << b;
    return errors;
}

using EditorFormsTest = TestSupport::EditorTest;

TEST_F(EditorFormsTest, FormsAreCreatedOnceWithTheirDesign)
{
    // The fixture has already created the forms, so this second creation must leave the pointer
    // alone. A new form here would leave other holders of the old pointer with a different object.
    QWidget* addForm = Unit5::FormAdd;
    Unit5::CreateFormAdd();
    EXPECT_EQ(Unit5::FormAdd, addForm);

    struct Row {
        Gui::ReminderForm* form;
        const char* name;
        const char* title;
        const char* heading;
        const char* action;
        const char* actionText;
        const char* cancelText;
        QRect notes;
    };
    const Row rows[] = {
        {Unit5::FormAdd, "FormAdd", "Add A Reminder", "Add a Reminder", "btnAddRec", "&Add it now", "&Cancel",
         QRect(127, 257, 433, 73)},
        {Unit4::FormEdit, "FormEdit", "*** Reminder Edit ***", "Edit a Reminder", "btnSaveRec", "&Save changes",
         "&Cancel changes", QRect(124, 257, 433, 73)},
        {Unit2::Form2, "Form2", "Delete A Reminder", "Delete a Reminder", "btnDelRec", "&Delete it now", "&Cancel",
         QRect(130, 212, 433, 73)},
    };
    // One record is enough: loading goes to slot 1 for all three forms.
    FillTable({oneTimeReminder()});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        load(r.form);
        EXPECT_EQ(r.form->objectName(), r.name);
        EXPECT_EQ(r.form->windowTitle(), r.title);
        EXPECT_EQ(r.form->Label2->text(), r.heading);
        EXPECT_EQ(r.form->Label2->font().pixelSize(), 27);
        EXPECT_TRUE(r.form->Label2->font().italic());
        EXPECT_EQ(r.form->Label2->alignment(), Qt::AlignCenter);
        EXPECT_EQ(r.form->Label2->geometry().size(), (QSize(329, 41)));
        EXPECT_EQ(r.form->Label1->font().pixelSize(), 13);
        EXPECT_EQ(r.form->txtNotes->font().pixelSize(), 13);
        EXPECT_EQ(r.form->actionButton()->objectName(), r.action);
        EXPECT_EQ(r.form->actionButton()->text(), r.actionText);
        EXPECT_EQ(r.form->btnCancel->text(), r.cancelText);
        EXPECT_EQ(r.form->txtNotes->geometry(), r.notes);
        EXPECT_EQ(r.form->txtReminderText->size(), (QSize(273, 24)));
        EXPECT_FALSE(r.form->cmbReminderType->isEditable());
        EXPECT_FALSE(r.form->cmbFrequency->isEditable());
        EXPECT_EQ(r.form->cmbReminderType->count(), 4);
        EXPECT_EQ(r.form->cmbFrequency->count(), 14);
        EXPECT_EQ(r.form->cmbFrequency->itemText(12), "\"N\" times per week");
        EXPECT_EQ(r.form->cmbReminderType->itemText(3), "Money Reminder (e.g.  \"Pay the rent\")");
        EXPECT_TRUE(r.form->StartDate->calendarPopup());
        // The expected format comes from the locale in use, not from a fixed string, so the check
        // holds whatever language the tests run in.
        EXPECT_EQ(r.form->StartDate->displayFormat(), QLocale().dateFormat(QLocale::LongFormat));
        EXPECT_EQ(r.form->btnCancel->isDefault(), false);
        EXPECT_FALSE(r.form->btnCancel->autoDefault());
    }
    // Add and Edit give Enter a default button, while the delete button is deliberately not one:
    // deleting takes the focus on that button or a click.
    EXPECT_TRUE(Unit5::FormAdd->btnAddRec->isDefault());
    EXPECT_TRUE(Unit4::FormEdit->btnSaveRec->isDefault());
    EXPECT_FALSE(Unit2::Form2->btnDelRec->isDefault());
    EXPECT_EQ(Unit5::FormAdd->frameGeometry().left(), 48);
    EXPECT_EQ(Unit4::FormEdit->frameGeometry().left(), 77);
    EXPECT_EQ(Unit4::FormEdit->width(), 678);
    EXPECT_EQ(Unit4::FormEdit->minimumSize(), Unit4::FormEdit->maximumSize()) << "fixed dialog border";
    EXPECT_EQ(Unit2::Form2->frameGeometry(), (QRect(37, 100, 710, 382)));
    ASSERT_NE(Unit4::FormEdit->lblRecNo, nullptr);
    // The label shows the slot number that was loaded, here 1. The other two forms have no such
    // label and leave the pointer null, so shared code must test it before use.
    EXPECT_EQ(Unit4::FormEdit->lblRecNo->text(), "1");
    EXPECT_EQ(Unit5::FormAdd->lblRecNo, nullptr);
    EXPECT_EQ(Unit2::Form2->lblRecNo, nullptr);
}

TEST_F(EditorFormsTest, CaptionsAreWholeAndClearOfTheFieldsInEveryLayout)
{
    // These three frequencies bring up different extra controls: the interval field, the weekday
    // boxes and the days of the month. Together they cover the layouts in which a caption could
    // run into a field.
    for (int k : {frEveryNDays, frNTimesPerWeek, frNTimesPerMonth}) {
        FillTable({withFrequency(k)});
        CurRec = 1;
        for (auto* form : forms()) {
            SCOPED_TRACE(form->objectName().toStdString() + " frequency " + std::to_string(k));
            load(form);
            const QStringList faults = TestSupport::CrowdedControls(*form);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
        }
    }
}

TEST_F(EditorFormsTest, EnterPressesTheFocusedButtonOtherwiseTheDefault)
{
    struct Case {
        Gui::ReminderForm* form;
        const char* focus;
        const char* outcome;
    };
    // The Cancel buttons are not auto-default, so the rows that focus them show that Enter still
    // cancels there and does not fall through to the form's default button.
    const Case cases[] = {
        {Unit5::FormAdd, "btnCancel", "nothing saved"},
        {Unit5::FormAdd, "txtReminderText", "saved"},
        {Unit4::FormEdit, "btnCancel", "EditCancelled 1"},
        {Unit4::FormEdit, "txtReminderText", "EditCancelled 0"},
        {Unit2::Form2, "btnCancel", "DelResult 0"},
        {Unit2::Form2, "btnDelRec", "DelResult 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form->objectName().toStdString() + " with the focus on " + c.focus);
        FillTable({oneTimeReminder()});
        // The add form is judged by whether the data file exists, so a file left by an earlier
        // case would pass for a save.
        std::filesystem::remove(DataFileName);
        CurRec = 1;
        // 7 is neither a save, a cancel, a delete nor a keep, so an outcome that the form failed
        // to set shows up as 7 instead of passing by luck.
        EditCancelled = DelResult = 7;
        load(c.form);
        bool closed = false;
        whileShown(*c.form, [&] {
            auto* target = c.form->findChild<QWidget*>(QLatin1String(c.focus));
            target->setFocus(Qt::TabFocusReason);
            // A failed ASSERT inside the lambda leaves the lambda, not the test. The flag closed
            // then stays false, and the check after the run fails as well.
            ASSERT_EQ(c.form->focusWidget(), target);
            QTest::keyClick(target, Qt::Key_Return);
            // Read while the modal run is still going on: once it is over, the form is gone from
            // the screen whichever way it ended.
            closed = !c.form->isVisible();
        });
        EXPECT_TRUE(closed);
        QString outcome;
        if (c.form == Unit5::FormAdd)
            outcome = FileExists(DataFileName) ? "saved" : "nothing saved";
        else if (c.form == Unit4::FormEdit)
            outcome = QStringLiteral("EditCancelled %1").arg(EditCancelled);
        else
            outcome = QStringLiteral("DelResult %1").arg(DelResult);
        EXPECT_EQ(outcome.toStdString(), c.outcome);
    }
}

TEST_F(EditorFormsTest, TabOrders)
{
    // The data fields come in the same order on all three forms; the tails differ. Delete reaches
    // Cancel before its delete button, and its data fields are listed although they are disabled,
    // because the walk ignores that state.
    const QStringList data = {"txtReminderText", "StartDate", "EndDate", "cmbReminderType", "cmbFrequency",
                              "txtFreqInt", "txtNoticeDays"};
    FillTable({everyNReminder()});
    for (auto* form : forms())
        load(form);
    const QStringList addTail = {"txtNotes", "btnAddRec", "btnCancel"};
    const QStringList editTail = {"btnSaveRec", "btnCancel", "txtNotes"};
    const QStringList deleteTail = {"btnCancel", "btnDelRec", "txtNotes"};
    EXPECT_EQ(tabOrder(Unit5::FormAdd, Unit5::FormAdd->txtReminderText), data + addTail);
    EXPECT_EQ(tabOrder(Unit4::FormEdit, Unit4::FormEdit->txtReminderText), data + editTail);
    EXPECT_EQ(tabOrder(Unit2::Form2, Unit2::Form2->txtReminderText), data + deleteTail);
}

TEST_F(EditorFormsTest, EveryKindOfReminderRoundTripsUnchanged)
{
    // The weekly record also carries a month flag and the monthly one a weekday flag. Both belong
    // to the frequency not chosen, so the byte comparison fails if a store clears them.
    const std::pair<const char*, TReminderRec> cases[] = {
        {"one time", oneTimeReminder()},
        {"every n weeks", everyNReminder()},
        {"n times per week", weekReminder()},
        {"n times per month", monthReminder()},
    };
    for (const auto& [name, rec] : cases) {
        SCOPED_TRACE(name);
        FillTable({rec});
        CurRec = 1;
        LoadEditForm(1);
        StoreEditForm(1);
        EXPECT_TRUE(sameBytes(Reminders[1], rec)) << "edit form";
        // The add form starts from what the edit form has just written, yet is compared with the
        // original record, so a drift in either pass is caught.
        LoadAddForm(1);
        StoreForm(*Unit5::FormAdd, 1);
        EXPECT_TRUE(sameBytes(Reminders[1], rec)) << "add form";
    }
}

TEST_F(EditorFormsTest, LoadShowsEveryField)
{
    FillTable({monthReminder()});
    for (auto* form : forms()) {
        SCOPED_TRACE(form->objectName().toStdString());
        load(form);
        EXPECT_EQ(form->txtReminderText->text(), "Rent");
        EXPECT_EQ(form->cmbReminderType->currentIndex(), rtMoneyReminder);
        // The record holds 01/31/2025, which can be read month first only; a day-first reading
        // would have no month 31.
        EXPECT_EQ(form->StartDate->date(), QDate(2025, 1, 31));
        EXPECT_EQ(form->EndDate->date(), QDate(2029, 12, 31));
        // The stored frequency code is itself the index in the list, so the order of the items
        // must follow the codes.
        EXPECT_EQ(form->cmbFrequency->currentIndex(), frNTimesPerMonth);
        EXPECT_EQ(form->txtFreqInt->text(), "1");
        EXPECT_EQ(form->txtNoticeDays->text(), "-2");
    }
}

TEST_F(EditorFormsTest, TextFieldsTakeNoMoreThanTheRecordHolds)
{
    FillTable({oneTimeReminder()});
    LoadEditForm(1);
    auto* form = Unit4::FormEdit;
    // Pasting goes through the clipboard and Ctrl+V so that the field's own input limits apply, as
    // they would for a user.
    const auto paste = [](QWidget* field, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };
    // One input and its expected end state. The start text is set from code, and hint tells
    // whether the limit must announce itself in a tooltip.
    struct Case {
        const char* name;
        QWidget* field;
        QString start;                           // the field's text before the input
        std::function<void(QWidget*)> input;
        QString shown;                           // the field's text afterwards
        bool hint;
    };
    // 49 characters leave room for exactly one more of the 50 that the reminder text holds.
    const QString x49(49, QLatin1Char('x'));
    // 253 characters leave two of the 255 for the notes, just enough for one line break stored as
    // CR and LF: 253 + 2 = 255. With one more letter the break would make 256 and is refused. In
    // the paste, "a" makes 254, so the break no longer fits and the "b" after it goes too.
    const QString n253(253, QLatin1Char('n'));
    const Case cases[] = {
        {"text typed past 50", form->txtReminderText, {},
         [](QWidget* f) { QTest::keyClicks(f, QString(72, QLatin1Char('t'))); }, QString(50, QLatin1Char('t')), true},
        {"text pasted into the middle", form->txtReminderText, QStringLiteral("ab"),
         [&](QWidget* f) { static_cast<QLineEdit*>(f)->setCursorPosition(1); paste(f, QString(60, QLatin1Char('p'))); },
         QStringLiteral("a") + QString(48, QLatin1Char('p')) + QStringLiteral("b"), true},
        {"an accent typed apart joins its letter", form->txtReminderText, x49,
         [](QWidget* f) {
             QTest::keyClick(f, Qt::Key_E);
             // The combining accent arrives as an event of its own, carrying just the mark. The
             // field then shows 51 code units, but letter and accent compose to one character, so
             // the text counts 50 and no hint is due.
             QKeyEvent accent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u0301"));
             QApplication::sendEvent(f, &accent);
         },
         x49 + QStringLiteral("e\u0301"), false},
        {"notes typed past 255", form->txtNotes, {},
         [](QWidget* f) { QTest::keyClicks(f, QString(365, QLatin1Char('n'))); }, QString(255, QLatin1Char('n')), true},
        {"a line break counts two: it fits in two", form->txtNotes, n253,
         [](QWidget* f) { QTest::keyClick(f, Qt::Key_Return); }, n253 + QLatin1Char('\n'), false},
        {"a line break counts two: not in one", form->txtNotes, n253 + QLatin1Char('n'),
         [](QWidget* f) { QTest::keyClick(f, Qt::Key_Return); }, n253 + QLatin1Char('n'), true},
        {"notes pasted past 255, cut before a break", form->txtNotes, n253,
         [&](QWidget* f) { paste(f, QStringLiteral("a\nb")); }, n253 + QLatin1Char('a'), true},
    };
    whileShown(*form, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QToolTip::hideText();   // hidden after a short fade
            // A tooltip still fading from the previous case would be taken for this one's hint, so
            // the case does not start until it is gone, with two seconds as the limit.
            ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
            if (auto* line = qobject_cast<QLineEdit*>(c.field))
                line->setText(c.start);
            else
                form->txtNotes->setPlainText(c.start);
            c.field->setFocus();
            // Setting plain text leaves the cursor at the start, where the typed break or pasted
            // text would land in front. A line edit needs no such step, since setText puts its
            // cursor at the end.
            if (auto* notes = qobject_cast<QPlainTextEdit*>(c.field))
                notes->moveCursor(QTextCursor::End);
            c.input(c.field);
            const QString shown = c.field == form->txtNotes ? form->txtNotes->toPlainText() : form->txtReminderText->text();
            EXPECT_EQ(shown, c.shown);
            EXPECT_EQ(QToolTip::isVisible(), c.hint);
            if (c.hint) {
                EXPECT_TRUE(QToolTip::text().contains(QLatin1String("holds at most"))) << QToolTip::text().toStdString();
            }
            // What is shown is what is stored, every character of it.
            StoreEditForm(1);
            const std::string stored = c.field == form->txtNotes ? Reminders[1].Notes.str() : Reminders[1].ReminderText.str();
            // The stored text is brought back to the form the field uses, with plain line breaks.
            // The shown text is composed first, because "e" plus accent is two units on screen and
            // comes back from the record as one character.
            EXPECT_EQ(Gui::WithLineBreaks(Gui::FromRecord(stored)), shown.normalized(QString::NormalizationForm_C));
        }
    });
}

TEST_F(EditorFormsTest, NotesLoadedLongerThanTheyStoreAreRefusedNotCut)
{
    // Lone CRs in old notes become line breaks of two bytes each.
    std::string notes(200, 'n');
    for (int i = 0; i < 55; ++i)
        notes += '\r';
    FillTable({MakeRecord({.notes = notes})});
    const TReminderRec before = Reminders[1];
    LoadEditForm(1);
    Unit4::FormEdit->txtNotes->appendPlainText(QString());   // a change, so the notes are stored anew
    try {
        StoreEditForm(1);
        // Reached when the store did not throw, which must count as a failure; without it the test
        // would pass silently.
        ADD_FAILURE() << "stored";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Reminder Notes holds at most 255")) << e.what();
    }
    // The refusal has to come before any field is written, so the slot still equals the copy taken
    // before the load.
    EXPECT_TRUE(sameBytes(Reminders[1], before));
}

TEST_F(EditorFormsTest, AScreenReaderHearsTheDatesTheRecordNumberAndTheCaption)
{
    // Two records, so that the form can be loaded from slot 2 and the spoken number cannot be a
    // fixed 1.
    FillTable({oneTimeReminder(), oneTimeReminder()});
    LoadEditForm(2);
    auto* form = Unit4::FormEdit;
    for (Gui::DateField* field : {form->StartDate, form->EndDate}) {
        SCOPED_TRACE(field->objectName().toStdString());
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(spoken, nullptr);
        EXPECT_EQ(spoken->role(), QAccessible::ComboBox);
        // Without a value interface a screen reader falls back on the text, which is the date as
        // displayed.
        EXPECT_EQ(spoken->valueInterface(), nullptr) << "no number to read";
        EXPECT_EQ(spoken->text(QAccessible::Value), field->text());
        // The stored date is 03/07/2025. The month must be heard as a word, which also shows that
        // 03 was taken as the month; the name expected is the English one.
        EXPECT_TRUE(spoken->text(QAccessible::Value).contains(QLatin1String("March"))) << spoken->text(QAccessible::Value).toStdString();
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form->lblRecNo)->text(QAccessible::Name), QStringLiteral("Record number 2"));
    // The spoken name drops the asterisks that the window title keeps, as the next check confirms.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form)->text(QAccessible::Name), QStringLiteral("Reminder Edit"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("*** Reminder Edit ***"));
}

TEST_F(EditorFormsTest, StoringKeepsLineBreaksAsCrLf)
{
    FillTable({oneTimeReminder()});
    LoadEditForm(1);
    auto* form = Unit4::FormEdit;
    form->txtNotes->setPlainText(QStringLiteral("first line\nsecond line"));
    StoreEditForm(1);
    EXPECT_EQ(Reminders[1].Notes.str(), "first line\r\nsecond line");
    LoadEditForm(1);
    // Two blocks, not three: the CR and LF of the stored break must be read as one line end, or
    // each load would add an empty line.
    EXPECT_EQ(form->txtNotes->document()->blockCount(), 2);
    EXPECT_EQ(form->txtNotes->toPlainText(), "first line\nsecond line");
}

TEST_F(EditorFormsTest, ShortStoredDateShowsAsItsDayAndIsWrittenInFull)
{
    // Single digits, month first: 1/5 is 5 January, not 1 May. Storing pads both parts, giving
    // 01/05/2025.
    FillTable({withDates("1/5/2025", "2/9/1700")});
    LoadEditForm(1);
    EXPECT_EQ(Unit4::FormEdit->StartDate->date(), QDate(2025, 1, 5));
    EXPECT_TRUE(Unit4::FormEdit->StartDate->text().contains(QLatin1String("January")));
    StoreEditForm(1);
    EXPECT_EQ(Reminders[1].StartDate.str(), "01/05/2025");
    // Qt's date edits start at 14 September 1752 unless told otherwise. With that minimum the year
    // 1700 would be moved forward on load and the changed date stored.
    EXPECT_EQ(Reminders[1].EndDate.str(), "02/09/1700") << "older than the picker's default range";
}

TEST_F(EditorFormsTest, UnreadableStoredDateStopsTheLoad)
{
    // The start date is valid and the end date empty, so the error must come from the second date,
    // and its message quotes the empty text between the quotes.
    FillTable({withDates("01/15/2025", "")});
    for (auto* form : forms()) {
        SCOPED_TRACE(form->objectName().toStdString());
        try {
            load(form);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "'' is not a valid date");
        }
    }
}

TEST_F(EditorFormsTest, StoreWritesOnlyTheChosenFrequencysFlags)
{
    struct Case {
        const char* name;
        int frequency;
        bool weekWritten, monthWritten;
    };
    const Case cases[] = {
        {"n times per week", frNTimesPerWeek, true, false},
        {"n times per month", frNTimesPerMonth, false, true},
        {"weekly", frWeekly, false, false},
        {"every n years", frEveryNYears, false, false},
    };
    // The 2 acts as a marker. A box that is written back gives 1 and an untouched flag keeps its
    // 2, so the two cases can be told apart afterwards.
    TReminderRec stored = withFrequency(frOneTime);
    stored.WeekDays[3] = 2;     // any non-zero byte ticks the box and is written back as 1
    stored.MonthDays[20] = 2;
    // The two globals point to different form classes, so the casts give the list one common
    // element type.
    for (Gui::ReminderForm* form : {static_cast<Gui::ReminderForm*>(Unit5::FormAdd),
                                    static_cast<Gui::ReminderForm*>(Unit4::FormEdit)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(form->objectName().toStdString() + " " + c.name);
            // Filled anew for each case, since the store of the previous one may have turned a
            // marker into 1.
            FillTable({stored});
            CurRec = 1;
            load(form);
            // Acts as the user, with the activated signal. Setting the index alone would not run
            // the change handler that brings up the day boxes.
            choose(form->cmbFrequency, c.frequency);
            StoreForm(*form, 1);
            const TReminderRec& r = Reminders[1];
            EXPECT_EQ(r.Frequency, c.frequency);
            EXPECT_EQ(r.WeekDays[3], c.weekWritten ? 1 : 2);
            EXPECT_EQ(r.MonthDays[20], c.monthWritten ? 1 : 2);
        }
    }
}

TEST_F(EditorFormsTest, IntervalFieldShownOnlyForEveryNFrequencies)
{
    for (auto* form : forms()) {
        for (int k = frOneTime; k <= frNTimesPerMonth; ++k) {
            SCOPED_TRACE(form->objectName().toStdString() + " frequency " + std::to_string(k));
            FillTable({withFrequency(k)});
            load(form);
            // The every-N codes stand next to each other, so a range test is enough. A new code
            // put between them would count as one of them here.
            const bool everyN = k >= frEveryNDays && k <= frEveryNYears;
            // Asks for isHidden, not isVisible: the form itself is not on screen, and a child of
            // an unshown window is never visible, whatever the rule decided.
            EXPECT_EQ(!form->txtFreqInt->isHidden(), everyN);
            EXPECT_EQ(!form->Label7->isHidden(), everyN);
        }
    }
    // A damaged code selects no item: hidden too.
    FillTable({withFrequency(200)});
    LoadDeleteForm(1);
    EXPECT_EQ(Unit2::Form2->cmbFrequency->currentIndex(), -1);
    EXPECT_TRUE(Unit2::Form2->txtFreqInt->isHidden());
}

TEST_F(EditorFormsTest, ChoosingAFrequencyAppliesTheIntervalRuleAtOnce)
{
    FillTable({withFrequency(frWeekly)});
    CurRec = 1;
    LoadAddForm(1);
    auto* form = Unit5::FormAdd;
    EXPECT_TRUE(form->txtFreqInt->isHidden());
    choose(form->cmbFrequency, frEveryNWeeks);
    EXPECT_FALSE(form->txtFreqInt->isHidden());
    choose(form->cmbFrequency, frNTimesPerWeek);
    EXPECT_TRUE(form->txtFreqInt->isHidden());
    // One box for each day of the week, present as soon as the frequency is chosen.
    EXPECT_EQ(form->findChildren<QCheckBox*>().size(), 7);
}

TEST_F(EditorFormsTest, SettingTheFrequencyFromCodeRunsNoChangeHandler)
{
    FillTable({withFrequency(frWeekly)});
    CurRec = 1;
    LoadAddForm(1);
    auto* list = Unit5::FormAdd->cmbFrequency;
    // Changing the index from code emits no activated signal, and that signal is what the handler
    // answers to. This lets a load fill the list without opening panels.
    list->setCurrentIndex(frNTimesPerWeek);
    EXPECT_FALSE(WeekPanelShown);
    // The keyboard is a user's choice.
    QTest::keyClick(list, Qt::Key_Up);
    // The Up key goes from "N times per week" to the item just before it, the last of the every-N
    // frequencies, so the interval field must appear.
    EXPECT_EQ(list->currentIndex(), frEveryNYears);
    EXPECT_FALSE(Unit5::FormAdd->txtFreqInt->isHidden());
}

TEST_F(EditorFormsTest, LeavingTheIntervalFieldChecksIt)
{
    struct Case {
        const char* typed;
        bool warns;
        const char* after;
    };
    // Zero is refused in any notation, as are an empty text and trailing letters. Negative
    // numbers, a leading blank and hexadecimal with a dollar sign pass, and an accepted text is
    // left exactly as typed, not rewritten as a number.
    const Case cases[] = {
        {"0", true, "1"}, {"abc", true, "1"}, {"", true, "1"}, {"$0", true, "1"}, {"4x", true, "1"},
        {"-3", false, "-3"}, {" 7", false, " 7"}, {"$A", false, "$A"},
    };
    FillTable({everyNReminder()});
    for (Gui::ReminderForm* form : {static_cast<Gui::ReminderForm*>(Unit5::FormAdd),
                                    static_cast<Gui::ReminderForm*>(Unit4::FormEdit)}) {
        load(form);
        for (const Case& c : cases) {
            SCOPED_TRACE(form->objectName().toStdString() + " '" + c.typed + "'");
            // Cleared for each case so that the count of one box belongs to this text alone.
            Gui::MessageBoxScript::clear();
            form->txtFreqInt->setText(QLatin1String(c.typed));
            leaveField(form->txtFreqInt);
            const auto& shown = Gui::MessageBoxScript::shown();
            if (c.warns) {
                ASSERT_EQ(shown.size(), 1);
                EXPECT_EQ(shown[0].kind, Gui::BoxKind::Warning);
                EXPECT_EQ(shown[0].text, "Frequency interval invalid; set to 1");
            } else {
                EXPECT_TRUE(shown.isEmpty());
            }
            EXPECT_EQ(form->txtFreqInt->text(), c.after);
        }
    }
    // Switching to another program is no exit from the field.
    Gui::MessageBoxScript::clear();
    Unit5::FormAdd->txtFreqInt->setText(QStringLiteral("0"));
    // With this reason the check must not run, though the 0 is invalid: a warning box popping up
    // while the user goes to another program would be out of place.
    leaveField(Unit5::FormAdd->txtFreqInt, Qt::ActiveWindowFocusReason);
    EXPECT_TRUE(Gui::MessageBoxScript::shown().isEmpty());
}

TEST_F(EditorFormsTest, AddItNowStoresSavesAndCloses)
{
    FillTable({oneTimeReminder()});
    CurRec = 1;
    LoadAddForm(1);
    auto* form = Unit5::FormAdd;
    // Starts as true so that the test fails if the action never runs. The test with a bad number
    // starts from false for the same reason.
    bool stillOpen = true;
    whileShown(*form, [&] {
        form->txtReminderText->setText(QStringLiteral("Call the plumber"));
        // The dollar sign marks hexadecimal, so "$10" must reach the file as 16.
        form->txtNoticeDays->setText(QStringLiteral("$10"));
        form->btnAddRec->click();
        stillOpen = form->isVisible();
    });
    EXPECT_FALSE(stillOpen);
    // Read back from disk, which proves that the button saved and did not merely change the table
    // in memory.
    const auto file = TestSupport::ReadDataFile();
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0].ReminderText.str(), "Call the plumber");
    EXPECT_EQ(file[0].NoticeDays, 16);
}

TEST_F(EditorFormsTest, AddFormWithABadNumberStaysOpenAndSavesNothing)
{
    TReminderRec fresh = oneTimeReminder();
    FillTable({fresh});
    CurRec = 1;
    LoadAddForm(1);
    auto* form = Unit5::FormAdd;
    bool stillOpen = false;
    whileShown(*form, [&] {
        form->txtReminderText->setText(QStringLiteral("Typed by the user"));
        // An empty number field is a conversion error, not zero, so the press must show an error
        // box and leave the form open.
        form->txtNoticeDays->clear();
        form->btnAddRec->click();
        stillOpen = form->isVisible();
    });
    EXPECT_TRUE(stillOpen);
    const auto errors = errorsShown();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].text, "'' is not a valid integer value");
    EXPECT_FALSE(FileExists(DataFileName));
    EXPECT_TRUE(sameBytes(Reminders[1], fresh)) << "no field of the slot is written";
    EXPECT_EQ(form->txtReminderText->text(), "Typed by the user");
}

TEST_F(EditorFormsTest, AddFormCancelAndCloseBoxStoreNothing)
{
    const TReminderRec fresh = oneTimeReminder();
    // Cancel and the close box are two ways out with one result: neither the slot nor the disk
    // sees the typed text.
    for (bool closeBox : {false, true}) {
        FillTable({fresh});
        CurRec = 1;
        LoadAddForm(1);
        auto* form = Unit5::FormAdd;
        whileShown(*form, [&] {
            form->txtReminderText->setText(QStringLiteral("Not wanted"));
            if (closeBox)
                form->close();
            else
                form->btnCancel->click();
        });
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(sameBytes(Reminders[1], fresh));
        EXPECT_FALSE(FileExists(DataFileName));
    }
}

TEST_F(EditorFormsTest, StoreIsAllOrNothing)
{
    const std::pair<const char*, const char*> cases[] = {
        {"interval", "'x1' is not a valid integer value"},
        {"notice days", "'9 days' is not a valid integer value"},
    };
    for (const auto& [field, message] : cases) {
        SCOPED_TRACE(field);
        const TReminderRec before = everyNReminder();
        FillTable({before});
        LoadEditForm(1);
        auto* form = Unit4::FormEdit;
        form->txtReminderText->setText(QStringLiteral("Changed"));
        // Daily does not use the interval, yet the first case still expects its bad text to be
        // refused: both numbers are converted whatever frequency is chosen.
        form->cmbFrequency->setCurrentIndex(frDaily);
        // The view compares characters; comparing the bare pointers would test addresses.
        if (std::string_view(field) == "interval")
            form->txtFreqInt->setText(QStringLiteral("x1"));
        else
            form->txtNoticeDays->setText(QStringLiteral("9 days"));
        try {
            StoreEditForm(1);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), message);
        }
        // Text and frequency were changed to valid values before the bad number, so equality here
        // shows that the store converts first and writes afterwards.
        EXPECT_TRUE(sameBytes(Reminders[1], before));
    }
}

TEST_F(EditorFormsTest, EditFormOutcomes)
{
    FillTable({oneTimeReminder()});
    auto* form = Unit4::FormEdit;
    struct Step {
        const char* how;
        std::uint8_t before, after;
    };
    // In the first four rows the flag starts at the opposite of the expected value, so the form
    // must set it itself. The last row checks that closing does not toggle a flag that is already
    // set.
    const Step steps[] = {
        {"save", ecCancelled, ecStore},
        {"cancel", ecStore, ecCancelled},
        {"escape", ecStore, ecCancelled},
        {"close box", ecStore, ecCancelled},   // the close box is Cancel, whatever the previous use left
        {"close box", ecCancelled, ecCancelled},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.how);
        EditCancelled = s.before;
        LoadEditForm(1);
        whileShown(*form, [&] {
            const std::string_view how = s.how;
            if (how == "save")
                form->btnSaveRec->click();
            else if (how == "cancel")
                form->btnCancel->click();
            else if (how == "escape")
                QTest::keyClick(form, Qt::Key_Escape);
            else
                form->close();
            EXPECT_FALSE(form->isVisible());
        });
        EXPECT_EQ(EditCancelled, s.after);
    }
}

TEST_F(EditorFormsTest, SaveChangesWithABadNumberKeepsTheFormOpen)
{
    const TReminderRec before = everyNReminder();
    FillTable({before});
    CurRec = 1;
    // Starts as cancelled, so the 0 expected at the end can come from the corrected save alone.
    EditCancelled = 1;
    LoadEditForm(1);
    auto* form = Unit4::FormEdit;
    bool stillOpen = false;
    whileShown(*form, [&] {
        form->txtReminderText->setText(QStringLiteral("My careful edit"));
        form->txtNoticeDays->setText(QStringLiteral("two"));
        form->btnSaveRec->click();
        stillOpen = form->isVisible();
        ASSERT_EQ(errorsShown().size(), 1);
        EXPECT_EQ(errorsShown()[0].text, "'two' is not a valid integer value");
        // Corrected, the same press now ends the form.
        form->txtNoticeDays->setText(QStringLiteral("2"));
        form->btnSaveRec->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(EditCancelled, 0);
    EXPECT_TRUE(sameBytes(Reminders[1], before)) << "nothing is stored until the command stores";
    // The save button checks the input, clears the cancel flag and closes. Writing the slot is the
    // caller's step, and it works because the closed form still holds the typed values.
    StoreEditForm(1);
    EXPECT_EQ(Reminders[1].ReminderText.str(), "My careful edit");
    EXPECT_EQ(Reminders[1].NoticeDays, 2);
}

TEST_F(EditorFormsTest, DeleteFormIsReadOnlyWithFocusOnCancel)
{
    FillTable({weekReminder()});
    LoadDeleteForm(1);
    auto* form = Unit2::Form2;
    for (QWidget* w : std::initializer_list<QWidget*>{form->txtReminderText, form->StartDate, form->EndDate,
                                                      form->cmbReminderType, form->cmbFrequency, form->txtFreqInt,
                                                      form->txtNoticeDays, form->txtNotes})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(form->btnCancel->isEnabled());
    EXPECT_TRUE(form->btnDelRec->isEnabled());
    EXPECT_TRUE(form->findChildren<QCheckBox*>().isEmpty()) << "no day boxes on the delete form";

    for (auto [button, result] : {std::pair{form->btnDelRec, drDelete}, std::pair{form->btnCancel, drKeep}}) {
        // Again a value that stands for no result, so that both buttons must set theirs. The form
        // is shown twice after one load, and Cancel must have the focus both times.
        DelResult = 7;
        whileShown(*form, [&] {
            EXPECT_EQ(form->focusWidget(), form->btnCancel);
            button->click();
        });
        EXPECT_EQ(DelResult, result);
    }
}

TEST_F(EditorFormsTest, RealModalRunWithTabbingOutOfTheInterval)
{
    FillTable({everyNReminder()});
    CurRec = 1;
    LoadEditForm(1);
    auto* form = Unit4::FormEdit;
    EditCancelled = 0;
    const TestSupport::ModalFallback fallback;
    QString focusAfterTab;
    // Queued before the modal call and run by its event loop once the form is up. The captures by
    // reference hold because ShowModal does not return before the form closes.
    QTimer::singleShot(0, form, [&] {
        form->activateWindow();
        // Real focus changes need an active window. Without it the Tab key would not take the
        // focus from the field and its check would not run.
        if (!QTest::qWaitForWindowActive(form))
            ADD_FAILURE() << "the form never became active";
        form->txtFreqInt->setFocus(Qt::TabFocusReason);
        form->txtFreqInt->setText(QStringLiteral("0"));
        QTest::keyClick(form->txtFreqInt, Qt::Key_Tab);
        // Noted before Escape closes the form. Focus must have gone on to the next field although
        // a warning came up on the way; the null test covers the case that nothing has the focus.
        focusAfterTab = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // Ends the modal loop; without it ShowModal would go on waiting for a user.
        QTest::keyClick(form, Qt::Key_Escape);
    });
    Gui::ShowModal(*form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(focusAfterTab, "txtNoticeDays");
    // Exactly one warning: the field is corrected to 1, so closing the form afterwards gives no
    // cause for a second.
    ASSERT_EQ(Gui::MessageBoxScript::shown().size(), 1);
    EXPECT_EQ(Gui::MessageBoxScript::shown()[0].text, "Frequency interval invalid; set to 1");
    EXPECT_EQ(form->txtFreqInt->text(), "1");
    EXPECT_EQ(EditCancelled, 1) << "Escape is the cancel button";
}

} // namespace
