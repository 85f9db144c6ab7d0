// SPDX-License-Identifier: GPL-3.0-or-later
// The forms' date fields under the keyboard: typed dates, one Tab stop, dates the field cannot show.

#include "EditorTestSupport.h"

#include "Common/Gui/DateField.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// Readable failure messages.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Qt types live in the global namespace, and GoogleTest finds PrintTo through the namespace of the
// argument. These overloads therefore stay outside the unnamed namespace below; inside it they
// would not be picked up.
static void PrintTo(QDate d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }

using namespace Common;
using TestSupport::FillTable;
using TestSupport::MakeRecord;
using TestSupport::whileShown;
using Unit4::LoadEditForm;
using Unit4::StoreEditForm;
using Unit5::LoadAddForm;

namespace {

// An aggregate, so a table row may give three values and leave padded at true; a fourth value of
// false asks for bare digits.
struct Typed {
    int day, month, year;
    bool padded = true;   // "09" or just "9" for day and month
};

// Types the date as a user would, once the field has the focus: each section's digits in the
// order the locale shows them, Right between sections.
void typeDate(Gui::DateField* field, Typed d)
{
    // The width is a minimum, not a limit. Day 9 gives "09" with width 2 and "9" with width 1,
    // while 12 stays "12" in both.
    const int width = d.padded ? 2 : 1;
    // The sections are asked for in display order, so the same Typed value goes in as month, day,
    // year under en_US and as day, month, year under de_DE. The caller must have put the field in
    // its first section, since nothing here moves back to it.
    for (int i = 0; i < field->sectionCount(); ++i) {
        // Right is pressed between sections only, twice for a field of three. The first digits go
        // to the section that is already current, and leaving the field is left to the caller.
        if (i > 0)
            QTest::keyClick(field, Qt::Key_Right);
        switch (field->sectionAt(i)) {
        case QDateTimeEdit::DaySection: QTest::keyClicks(field, QStringLiteral("%1").arg(d.day, width, 10, QLatin1Char('0'))); break;
        case QDateTimeEdit::MonthSection: QTest::keyClicks(field, QStringLiteral("%1").arg(d.month, width, 10, QLatin1Char('0'))); break;
        case QDateTimeEdit::YearSection: QTest::keyClicks(field, QString::number(d.year)); break;
        default: ADD_FAILURE() << "unexpected section " << field->sectionAt(i);
        }
    }
}

// Several dates have a day of 12 or less that differs from the month, so swapped sections give
// another valid date and are noticed: 1 December 2030 would come back as 12 January. The leap day
// and the 31st test days that not every month or year has. The last three rows are typed without
// leading zeros.
const Typed TypedDates[] = {{15, 3, 2027}, {1, 12, 2030}, {29, 2, 2028}, {31, 1, 2026}, {9, 9, 1999},
                            {1, 2, 2031, false}, {7, 11, 2025, false}, {25, 6, 2100, false}};

// A field between two others, in a window of its own, under the given locale.
class LocaleWindow {
    // Sets the default locale for the lifetime of the object. The destructor goes back to the
    // system locale, not to whatever default was set before, so these objects are not meant to be
    // nested.
    struct DefaultLocale {
        explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
        ~DefaultLocale() { QLocale::setDefault(QLocale::system()); }
    };

public:
    // The layout is installed on window_, so each added widget becomes a child of the window and
    // is destroyed with it. Creating them in this order also gives the Tab order before, field,
    // after, which the tests rely on.
    explicit LocaleWindow(const QLocale& locale) : locale_(locale)
    {
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(before = new QLineEdit);
        layout->addWidget(field = new Gui::DateField);
        layout->addWidget(after = new QLineEdit);
        window_.show();
        window_.activateWindow();
        // An ASSERT returns from the function and cannot be used in a constructor, hence EXPECT.
        // Without an active window no widget holds the application's focus, and the focus checks
        // in the tests would fail.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    }
    QLineEdit* before;
    Gui::DateField* field;
    QLineEdit* after;

private:
    DefaultLocale locale_;   // before the window, which the fields take their locale from
    // Members are destroyed in reverse order, so the window and its fields are gone before the
    // default locale is reset.
    QWidget window_;
};

TEST(DateFieldFormat, NumericFormatKeepsTheLocalesOrderWithoutWeekday)
{
    const struct {
        const char* locale;
        const char* format;
    } cases[] = {
        {"C", "dd MM yyyy"}, {"en_US", "MM/dd/yyyy"}, {"de_DE", "dd.MM.yyyy"},
        {"en_GB", "dd/MM/yyyy"}, {"fr_FR", "dd/MM/yyyy"},
    };
    // The locale name is streamed into the failure, because en_GB and fr_FR expect the same format
    // and the values alone would not tell them apart.
    for (const auto& c : cases)
        EXPECT_EQ(Gui::NumericDateFormat(QLocale(QLatin1String(c.locale))), c.format) << c.locale;
}

class DateFieldTest : public TestSupport::EditorTest {};

TEST_F(DateFieldTest, TypedDateIsTheDateInEveryLocale)
{
    for (const char* name : {"C", "en_US", "de_DE", "en_GB", "fr_FR"}) {
        const QLocale locale{QLatin1String(name)};
        LocaleWindow w(locale);
        for (const Typed& d : TypedDates) {
            SCOPED_TRACE(std::string(name) + " " + QDate(d.year, d.month, d.day).toString(Qt::ISODate).toStdString());
            // No row of TypedDates equals this date, so a field that ignored the keys cannot pass
            // by still holding its old value.
            w.field->setDate(QDate(2026, 12, 21));
            // The focus starts in the neighbour and enters with a real Tab, so the field goes
            // through the same focus change as with a user, including its switch to the format
            // without weekday.
            w.before->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(w.before, Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), w.field);
            EXPECT_FALSE(w.field->displayFormat().contains(QLatin1String("ddd"))) << "no weekday while typing";
            // Sections are filled one at a time, so the date may not exist halfway: with 29 and 02
            // typed the year is still 2026, which has no 29 February. The field has to keep the 29
            // until 2028 is complete.
            typeDate(w.field, d);
            QTest::keyClick(w.field, Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), w.after);
            const QDate expected(d.year, d.month, d.day);
            EXPECT_EQ(w.field->date(), expected);
            // Leaving the field must bring back the long format of the locale, and the text is
            // then compared with the expected date written in it. A typed date that was shown one
            // way and kept another would fail one of these checks.
            EXPECT_EQ(w.field->displayFormat(), locale.dateFormat(QLocale::LongFormat));
            EXPECT_EQ(w.field->text(), locale.toString(expected, QLocale::LongFormat)) << "shown is stored";
        }
    }
}

// Under the locale of the environment, which the test script sets to several generated ones.
TEST_F(DateFieldTest, TypedDatesReachTheDataFile)
{
    // An unavailable locale could otherwise fall back to another one and the test would pass
    // without trying the wanted one. With the variable unset or empty, the test takes the locale
    // it finds.
    if (const QString wanted = qEnvironmentVariable("QUORVEL_TEST_LOCALE"); !wanted.isEmpty()) {
        ASSERT_EQ(QLocale().name().toStdString(), wanted.toStdString()) << "the locale the script set";
    }
    auto* form = Unit5::FormAdd;
    for (const Typed& d : TypedDates) {
        const QDate start(d.year, d.month, d.day);
        // The end is derived so that it lies after the start and mostly has another day: 15 March
        // 2027 gives 14 March 2030. For 29 February 2028, addYears falls back to 28 February 2031,
        // and the day before is the 27th.
        const QDate end = start.addYears(3).addDays(-1);
        SCOPED_TRACE(QLocale().name().toStdString() + " " + start.toString(Qt::ISODate).toStdString());
        FillTable({MakeRecord({})});
        CurRec = 1;
        LoadAddForm(1);
        // An ASSERT inside this lambda returns from the lambda only, so the checks of the data
        // file after it still run.
        whileShown(*form, [&] {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form));
            form->txtReminderText->setFocus(Qt::OtherFocusReason);
            // The Tab keys carry the focus from the reminder text to the start date, then to the
            // end date and out of it. Each typed date is thus finished by leaving its field before
            // the button is clicked.
            QTest::keyClick(form->txtReminderText, Qt::Key_Tab);
            typeDate(form->StartDate, d);
            QTest::keyClick(form->StartDate, Qt::Key_Tab);
            typeDate(form->EndDate, {end.day(), end.month(), end.year(), d.padded});
            QTest::keyClick(form->EndDate, Qt::Key_Tab);
            EXPECT_EQ(form->StartDate->text(), QLocale().toString(start, QLocale::LongFormat));
            form->btnAddRec->click();
        });
        const auto saved = TestSupport::ReadDataFile();
        // One record went into the table and one must come out: saving from the add form fills the
        // record it was loaded with.
        ASSERT_EQ(saved.size(), 1u);
        // The file keeps month, day and year in this fixed order whatever the locale shows, so the
        // expected text is built with an explicit format.
        EXPECT_EQ(saved[0].StartDate.view(), start.toString(QStringLiteral("MM/dd/yyyy")).toStdString());
        EXPECT_EQ(saved[0].EndDate.view(), end.toString(QStringLiteral("MM/dd/yyyy")).toStdString());
    }
}

TEST_F(DateFieldTest, OneTabStopPerDateFieldArrowsStepTheSections)
{
    FillTable({MakeRecord({})});
    CurRec = 1;
    // The two globals have different pointer types; the casts give the list one element type.
    for (Gui::ReminderForm* form : {static_cast<Gui::ReminderForm*>(Unit5::FormAdd),
                                    static_cast<Gui::ReminderForm*>(Unit4::FormEdit)}) {
        SCOPED_TRACE(form->objectName().toStdString());
        load(form);
        whileShown(*form, [&] {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form));
            form->txtReminderText->setFocus(Qt::OtherFocusReason);
            QStringList stops;
            // Three Tabs must reach three different controls. If Tab stepped through the sections,
            // StartDate would turn up more than once in the list.
            for (int i = 0; i < 3; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                stops << QApplication::focusWidget()->objectName();
            }
            EXPECT_EQ(stops, QStringList({"StartDate", "EndDate", "cmbReminderType"}));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            ASSERT_EQ(QApplication::focusWidget(), form->EndDate);
            // Going backwards enters the field at its far end: with three sections the current
            // index must be 2.
            EXPECT_EQ(form->EndDate->currentSectionIndex(), form->EndDate->sectionCount() - 1);

            Gui::DateField* field = form->StartDate;
            field->setFocus(Qt::TabFocusReason);
            QList<int> sections{field->currentSectionIndex()};
            // Two Rights go from section 0 to 2, the third has nowhere to go and stays at 2, and
            // Left returns to 1.
            for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}) {
                QTest::keyClick(field, key);
                sections << field->currentSectionIndex();
            }
            EXPECT_EQ(sections, QList<int>({0, 1, 2, 2, 1}));
            EXPECT_EQ(QApplication::focusWidget(), field) << "the arrows stay in the field";
        });
    }
}

TEST_F(DateFieldTest, DropDownKeysOpenTheCalendarAndNeverChangeTheDate)
{
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Alt+Down", Qt::Key_Down, Qt::AltModifier},
                {"Alt+Up", Qt::Key_Up, Qt::AltModifier},
                {"F4", Qt::Key_F4, Qt::NoModifier}};
    // These locales put the month, the day and the year first respectively, so each section index
    // meets different parts of the date.
    for (const char* locale : {"en_US", "de_DE", "ja_JP"}) {
        LocaleWindow window{QLocale(QLatin1String(locale))};
        for (const auto& k : keys) {
            for (int section = 0; section < 3; ++section) {
                SCOPED_TRACE(std::string(locale) + ' ' + k.name + " in section " + std::to_string(section));
                // Every round starts from the same date. Up and Down normally step the current
                // section of a date edit, so a key that was not caught would show as a change, for
                // instance to 30 August.
                window.field->load(QDate(2024, 8, 31));
                window.field->setFocus(Qt::TabFocusReason);
                window.field->setCurrentSectionIndex(section);
                QTest::keyClick(window.field, k.key, k.modifiers);
                QWidget* popup = QApplication::activePopupWidget();
                ASSERT_NE(popup, nullptr) << "no calendar opened";
                auto* calendar = popup->findChild<QCalendarWidget*>();
                ASSERT_NE(calendar, nullptr);
                EXPECT_EQ(calendar->selectedDate(), QDate(2024, 8, 31));
                // Escape goes to the popup, not to the field, and dismisses the calendar without
                // picking a day.
                QTest::keyClick(popup, Qt::Key_Escape);
                // The popup must be gone before the next round, which would otherwise find this
                // one and take it for the newly opened calendar.
                ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 2000));
                EXPECT_EQ(window.field->value(), QDate(2024, 8, 31));
            }
        }
    }
}

TEST_F(DateFieldTest, StoredYearBelow100IsKeptUnlessChanged)
{
    const auto ancient = MakeRecord({.start = "01/05/0025", .end = "12/31/0099"});
    FillTable({ancient});
    CurRec = 1;
    LoadEditForm(1);
    // Nothing is touched between loading and storing, so both dates must survive the round trip
    // through the form unchanged.
    StoreEditForm(1);
    EXPECT_EQ(Reminders[1].StartDate.view(), "01/05/0025");
    EXPECT_EQ(Reminders[1].EndDate.view(), "12/31/0099");

    // Through the add form's own save, with the user touching other fields only.
    FillTable({ancient});
    LoadAddForm(1);
    whileShown(*Unit5::FormAdd, [&] {
        Unit5::FormAdd->txtReminderText->setText(QStringLiteral("Renamed"));
        Unit5::FormAdd->btnAddRec->click();
    });
    const auto saved = TestSupport::ReadDataFile();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].StartDate.view(), "01/05/0025");
    // The new text proves that the save took place; without it, the old start date in the file
    // would prove nothing.
    EXPECT_EQ(saved[0].ReminderText.view(), "Renamed");

    // A date the user changed is stored as shown.
    FillTable({ancient});
    LoadEditForm(1);
    // Only the start date is changed. The end date must still come back as it was stored, which
    // shows that the decision is made for each field separately.
    Unit4::FormEdit->StartDate->setDate(QDate(2026, 7, 4));
    StoreEditForm(1);
    EXPECT_EQ(Reminders[1].StartDate.view(), "07/04/2026");
    EXPECT_EQ(Reminders[1].EndDate.view(), "12/31/0099");
}

} // namespace
