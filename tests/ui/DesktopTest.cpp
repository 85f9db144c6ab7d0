// SPDX-License-Identifier: GPL-3.0-or-later
// What a desktop user expects of the windows beyond their layout: which file is open, readable
// texts on any palette, names for assistive technology.

#include "EditorTestSupport.h"
#include "MainWindowTestSupport.h"
#include "Palettes.h"

#include "Common/Gui/Colours.h"
#include "Unit3/CurrentReminderDialog.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QLabel>

#include <cmath>

using namespace Common;

namespace {

class DesktopTest : public TestSupport::MainWindowTestBase {};

TEST_F(DesktopTest, CountLabelTellsWhichDataFileIsOpen)
{
    // The single record explains the expected count below, whose wording is the same for one
    // reminder as for many.
    TestSupport::WriteDataFile({TestSupport::MakeRecord({})});
    Unit1::TfrmGrid& w = CreateAndShow();
    EXPECT_EQ(w.windowTitle(), "Quorvdat.Dat") << "the caption stays as it was";
    EXPECT_EQ(w.NoItems->text(), "1 reminders");
    // The expected path is built from the current directory, so the test must not change directory
    // between creating the window and this line.
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("Quorvdat.Dat"));
    EXPECT_TRUE(QDir::isAbsolutePath(w.NoItems->toolTip()));
    EXPECT_EQ(w.NoItems->toolTip(), path);
}

// The contrast of the widget's text against its background, read off two grabs: one as it is,
// one with its text drawn transparent; the pixels that differ are the text, over the background.
double textContrast(QWidget* w)
{
    const QImage with = w->grab().toImage();
    // The widget's own palette is kept and put back after the second grab, so measuring leaves it
    // as it was for later checks.
    const QPalette saved = w->palette();
    QPalette hidden = saved;
    // All three groups are changed so that the text vanishes in disabled widgets and inactive
    // windows too. The three roles cover labels, entry fields and buttons.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            hidden.setColor(group, role, QColor(Qt::transparent));
    w->setPalette(hidden);
    const QImage without = w->grab().toImage();
    w->setPalette(saved);
    // Smoothed glyph edges are blends with the background and have less contrast than the strokes,
    // so the highest value counts. A result of 0 means that no pixel differed, that is, no text
    // was drawn; a real contrast ratio is at least 1.
    double best = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                best = std::max(best, Gui::ContrastRatio(QColor(with.pixel(x, y)), QColor(without.pixel(x, y))));
    return best;
}

// The contrast of WCAG 2, computed here with the standard library's power function: the
// program's own must agree with it on every 8-bit colour level and on shades between them.
TEST(ContrastRatio, IsTheStandardFormulaForEveryLevel)
{
    // Undoes the sRGB encoding of one channel: a straight line for the darkest values, a power
    // curve above 0.04045.
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const auto luminance = [&](const QColor& c) {
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const auto expected = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        // The lighter colour is always on top, so the order of the arguments does not matter.
        // White and black give 1.05 / 0.05 = 21, the largest possible ratio.
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    std::vector<QColor> colours;
    // Red and green run through the 256 levels in opposite directions. Blue also meets each level
    // once, in another order, because 7 and 256 have no common factor: level 37 gives 259 % 256 =
    // 3.
    for (int level = 0; level <= 255; ++level)
        colours.push_back(QColor(level, 255 - level, (level * 7) % 256));
    // An 8-bit level v is v * 257 in 16 bits. The step of 772 is three levels plus one, so after 0
    // the red values fall between the 8-bit levels, a little further each time.
    for (int level = 0; level <= 65535; level += 257 * 3 + 1)
        colours.push_back(QColor::fromRgba64(quint16(level), quint16(65535 - level), quint16(level / 2)));
    for (const QColor& background : {QColor(Qt::white), QColor(Qt::black), QColor(0x30, 0x60, 0x90)})
        for (const QColor& c : colours)
            EXPECT_NEAR(Gui::ContrastRatio(c, background), expected(c, background), 1e-12)
                << c.name().toStdString() << " on " << background.name().toStdString();
}

// The palette belongs to the whole application and would carry over into other tests, so TearDown
// puts it back, also after a failed assertion.
class ReadabilityTest : public TestSupport::MainWindowTestBase {
protected:
    void TearDown() override
    {
        QApplication::setPalette(lightPalette_);
        MainWindowTestBase::TearDown();
    }
    // Copied when the fixture is constructed, before a test body can change the application's
    // palette.
    const QPalette lightPalette_ = QApplication::palette();
};

TEST_F(ReadabilityTest, EveryCaptionAndFieldReadsOnLightAndDarkPalettes)
{
    TestSupport::WriteDataFile({TestSupport::MakeRecord({.text = "Dentist", .frequency = Common::frEveryNDays})});
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark palette" : "light palette");
        QApplication::setPalette(dark ? TestSupport::DarkPalette() : lightPalette_);
        // The window and the forms of the previous pass are dropped first, so that everything
        // measured is built under the palette just set.
        window_.reset();
        DropForms();
        Unit1::TfrmGrid& w = CreateAndShow();
        Unit5::CreateFormAdd();
        Unit2::CreateForm2();
        Unit3::CreateForm3();
        CurRec = 1;
        Unit5::LoadAddForm(1);
        Unit2::LoadDeleteForm(1);
        // The field needs some text, because one with nothing written in it is skipped by the
        // measurement below.
        Unit3::Form3->Edit1->setText(QStringLiteral("01/15/2025"));
        QApplication::processEvents();

        QList<QWidget*> texts;
        for (QWidget* c : w.findChildren<QWidget*>())
            if (qobject_cast<QLabel*>(c) || qobject_cast<QPushButton*>(c))
                texts << c;
        for (QDialog* form : std::initializer_list<QDialog*>{Unit5::FormAdd, Unit2::Form2, Unit3::Form3})
            for (QWidget* c : form->findChild<QWidget*>(QStringLiteral("Face"))->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!c->isHidden() && (qobject_cast<QLabel*>(c) || qobject_cast<QPushButton*>(c) || qobject_cast<QLineEdit*>(c)
                                       || qobject_cast<QComboBox*>(c) || qobject_cast<QDateEdit*>(c)))
                    texts << c;
        for (QWidget* c : texts) {
            // On the light palette the named colours stay as designed; the greyed-out fields
            // were the ones that did not read there.
            if (!dark && c->isEnabled())
                continue;
            const double contrast = textContrast(c);
            // This must come before the comparison, since 0 would otherwise count as unreadable
            // text.
            if (contrast == 0)
                continue;   // nothing written in it
            EXPECT_GE(contrast, Gui::ReadableContrast)
                << c->window()->objectName().toStdString() << "." << c->objectName().toStdString()
                << (c->isEnabled() ? "" : " (disabled)");
        }
        // The button's blue has to give way on the dark palette, but must be exactly the named one
        // on the light palette, so an adjustment applied to both would fail here.
        if (dark)
            EXPECT_NE(w.btnCheckRems->palette().color(QPalette::ButtonText), QColor(0, 0, 255)) << "a lighter blue";
        else
            EXPECT_EQ(w.btnCheckRems->palette().color(QPalette::ButtonText), QColor(0, 0, 255)) << "the named blue";
    }
}

class FormContentTest : public TestSupport::EditorTest {};

TEST_F(FormContentTest, EveryFrequencyReadsWholeInTheClosedListAndItsPopup)
{
    TestSupport::FillTable({TestSupport::MakeRecord({.frequency = Common::frLastDayOfMonth})});
    CurRec = 1;
    for (Gui::ReminderForm* form : forms()) {
        load(form);
        QComboBox* list = form->cmbFrequency;
        SCOPED_TRACE(form->objectName().toStdString());
        EXPECT_LE(list->width(), 145) << "the designed width";
        // The style works out how much room is left for the text beside the arrow. The whole width
        // of the list would be too generous a limit.
        QStyleOptionComboBox option;
        option.initFrom(list);
        const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        for (int i = 0; i < list->count(); ++i)
            EXPECT_LE(list->fontMetrics().horizontalAdvance(list->itemText(i)), field.width())
                << list->itemText(i).toStdString();
        if (form->hasDayPanel()) {   // the delete form's list is disabled
            TestSupport::whileShown(*form, [&] {
                list->showPopup();
                // The column's size hint is the width its widest entry asks for. A narrower
                // viewport would cut that entry off in the popup.
                EXPECT_GE(list->view()->viewport()->width(), list->view()->sizeHintForColumn(0));
                list->hidePopup();
            });
        }
    }
}

// Gives the name a screen reader would be told. The bracketed text stands in when the widget has
// no accessible interface, so the comparison fails with a readable message.
QString spokenName(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QStringLiteral("(not accessible)");
}

// The names of what assistive technology finds as the widget's label.
QStringList labelledBy(QWidget* w)
{
    QStringList names;
    // relations returns pairs of an interface and its relation. Asking for Label limits them to
    // the widgets that label this one.
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w))
        for (const auto& [other, relation] : a->relations(QAccessible::Label))
            names << other->text(QAccessible::Name);
    return names;
}

TEST_F(FormContentTest, FieldsAndDayBoxesHaveAccessibleNames)
{
    const char* fields[][2] = {{"txtReminderText", "Reminder Text"}, {"StartDate", "Start Date"}, {"EndDate", "End Date"},
                               {"cmbReminderType", "Reminder Type"}, {"cmbFrequency", "Frequency"},
                               {"txtFreqInt", "Freq Interval"}, {"txtNoticeDays", "Notice days"}, {"txtNotes", "Reminder Notes"}};
    for (Gui::ReminderForm* form : forms())
        for (const auto& [name, spoken] : fields) {
            SCOPED_TRACE(form->objectName().toStdString() + "." + name);
            auto* field = form->findChild<QWidget*>(QLatin1String(name));
            EXPECT_EQ(field->accessibleName(), spoken);
            // The list must hold exactly one name, so a field with no label, or with two, fails as
            // well.
            EXPECT_EQ(labelledBy(field), QStringList{spoken});
            if (!qobject_cast<QComboBox*>(field)) {   // a list is spoken by its value
                EXPECT_EQ(spokenName(field), spoken);
            }
        }

    TestSupport::FillTable({TestSupport::MakeRecord({.frequency = Common::frNTimesPerWeek})});
    CurRec = 1;
    Unit5::LoadAddForm(1);
    const QStringList days = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // The spoken names are the full weekdays, although the captions on the form are abbreviations
    // such as SUN. The boxes are shared, so the set has to be built by a load before it is read.
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(spokenName(Gui::WeekBoxes[i]), days[i - 1]);
    TestSupport::FillTable({TestSupport::MakeRecord({.frequency = Common::frNTimesPerMonth})});
    // The month boxes are checked on the edit form; its load replaces the week set that the add
    // form has just used.
    Unit4::LoadEditForm(1);
    for (int d = 1; d <= 30; ++d)
        EXPECT_EQ(spokenName(Gui::MonthBoxes[d]), QStringLiteral("Day %1").arg(d));
    EXPECT_EQ(spokenName(Gui::MonthBoxes[31]), "Last day of the month");

    Unit3::CreateForm3();
    for (auto [w, spoken] : {std::pair<QWidget*, const char*>{Unit3::Form3->Edit1, "Reminder for"},
                             {Unit3::Form3->Edit2, "Reminder text"}, {Unit3::Form3->Memo1, "Reminder notes"},
                             {Unit3::Form3->Edit3, "Age"}})
        EXPECT_EQ(spokenName(w), spoken) << w->objectName().toStdString();
}

TEST_F(DesktopTest, GridIsCalledReminders)
{
    Unit1::TfrmGrid& w = CreateAndShow();
    EXPECT_EQ(spokenName(w.StringGrid1), "Reminders");
}

TEST_F(DesktopTest, SmallWindowScrollsItsFaceAndEveryControlKeepsItsPlace)
{
    Unit1::TfrmGrid& w = CreateAndShow();
    auto* scroller = w.findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    EXPECT_FALSE(scroller->verticalScrollBar()->isVisible()) << "the designed size needs no scrolling";
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
    // The position in the window equals the one on the face, so at the designed size the face
    // starts at the window's top left corner.
    EXPECT_EQ(w.btnExit->mapTo(&w, QPoint()), QPoint(291, 506));

    // About what is left of 1366 x 768 at 150 % once the panel has its share.
    w.resize(700, 450);
    QApplication::processEvents();
    EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
    EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible());
    // geometry is relative to the parent, so it does not change when the face is scrolled. mapTo,
    // used below, does follow the scrolling.
    EXPECT_EQ(w.btnExit->geometry(), QRect(291, 506, 193, 20)) << "the place on the face stays";
    EXPECT_EQ(w.btnDeleteRem->geometry(), QRect(526, 500, 188, 25));

    // True only if the whole widget lies within the window. At 700 x 450 the exit button ends at y
    // 526, below the edge, and the delete button also reaches x 714, so that one needs both scroll
    // bars.
    auto inView = [&](QWidget* c) { return w.rect().contains(QRect(c->mapTo(&w, QPoint()), c->size())); };
    EXPECT_FALSE(inView(w.btnExit));
    // Tabbing to a command brings it into view, as does scrolling.
    w.btnSortbyDate->setFocus(Qt::TabFocusReason);
    // A real Tab key is used, because the scrolling is expected to follow from the focus moving to
    // the next control.
    QTest::keyClick(w.btnSortbyDate, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.btnExit);
    EXPECT_TRUE(inView(w.btnExit));
    scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
    scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
    EXPECT_TRUE(inView(w.btnDeleteRem));
}

class FormPlacementTest : public TestSupport::EditorTest {};

TEST_F(FormPlacementTest, FormsOpenAtTheSamePlaceEveryTime)
{
    TestSupport::FillTable({TestSupport::MakeRecord({})});
    CurRec = 1;
    for (const auto& f : TestSupport::DesignedPlaces()) {
        QList<QPoint> places;
        // A drift of a single pixel per opening adds up over 40 uses. The three ways of closing
        // alternate, so each is followed by a further opening, whose place would show what the
        // closing did.
        for (int use = 0; use < 40; ++use) {
            load(f.form);
            TestSupport::whileShown(*f.form, [&] {
                // The frame becomes known once the window is up, later on a loaded machine; a
                // form that drifts never gets there and shows its place after the wait.
                (void)QTest::qWaitFor([&] { return f.form->frameGeometry().topLeft() == f.frameTopLeft; }, 1000);
                places << f.form->frameGeometry().topLeft();
                if (use % 3 == 0)
                    f.form->btnCancel->click();
                else if (use % 3 == 1)
                    QTest::keyClick(f.form, Qt::Key_Escape);
                else
                    f.form->close();   // the frame's close box
            });
        }
        // The expected list repeats the designed place once per use, so a failure prints all the
        // positions and shows how the form moved.
        EXPECT_EQ(places, QList<QPoint>(places.size(), f.frameTopLeft)) << f.form->objectName().toStdString();
    }
}

} // namespace
