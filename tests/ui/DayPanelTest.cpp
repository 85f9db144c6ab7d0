// SPDX-License-Identifier: GPL-3.0-or-later
// The run-time weekday and month-day boxes: layouts, places, captions, ticks, and one set only.

#include "EditorTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Common;
using namespace Gui;
using TestSupport::choose;
using TestSupport::FillTable;
using TestSupport::withFrequency;
using Unit4::LoadEditForm;
using Unit5::LoadAddForm;

namespace {

// Fixture for the boxes that are built at run time. The boxes and labels sit in global arrays
// counted from 1, shared by both editors, so a test has to ask which form currently holds the set.
struct DayPanelTest : TestSupport::EditorTest {
    // Reads the form pointers at each call instead of keeping copies, so it returns the forms that
    // exist at that moment.
    static QList<Gui::ReminderForm*> editors() { return {Unit5::FormAdd, Unit4::FormEdit}; }

    // Returns the captions of the ticked boxes on this form, in box order. The shown flag is
    // tested before an array entry is used, so entries of a set that is not up are not followed.
    // The parent check leaves out a set that stands on the other form. Captions of days below 10
    // carry a leading space, and box 31 takes its caption from LdomLabel.
    static QStringList tickedCaptions(Gui::ReminderForm* form)
    {
        QStringList ticked;
        for (int i = 1; i <= 7; ++i)
            if (WeekPanelShown && WeekBoxes[i]->parentWidget() == form->face() && WeekBoxes[i]->isChecked())
                ticked << WeekLabels[i]->text();
        for (int d = 1; d <= 31; ++d)
            if (MonthPanelShown && MonthBoxes[d]->parentWidget() == form->face() && MonthBoxes[d]->isChecked())
                ticked << (d == 31 ? LdomLabel->text() : MonthLabels[d]->text());
        return ticked;
    }
};

TEST_F(DayPanelTest, ThreeLayouts)
{
    struct Case {
        int frequency;
        int top, height, label9, notes, buttons;
    };
    // The first and last rows are equal because neither frequency has boxes. The week layout
    // starts 40 higher and is 40 taller, so the bottom edge stays at 534 (85 + 449 and 45 + 489);
    // the month layout ends at 540.
    const Case cases[] = {
        {frWeekly, 85, 449, 247, 257, 375},
        {frNTimesPerWeek, 45, 489, 300, 320, 420},
        {frNTimesPerMonth, 40, 500, 310, 330, 430},
        {frEveryNYears, 85, 449, 247, 257, 375},
    };
    for (auto* form : editors()) {
        // Read once before the cases: changing the layout moves the top edge and the height, but
        // the form must not shift sideways.
        const int left = form->frameGeometry().left();
        for (const Case& c : cases) {
            SCOPED_TRACE(form->objectName().toStdString() + " frequency " + std::to_string(c.frequency));
            FillTable({withFrequency(c.frequency)});
            load(form);
            EXPECT_EQ(form->frameGeometry().top(), c.top);
            EXPECT_EQ(form->frameGeometry().height(), c.height);
            EXPECT_EQ(form->frameGeometry().left(), left);
            EXPECT_EQ(form->Label9->y(), c.label9);
            EXPECT_EQ(form->txtNotes->y(), c.notes);
            EXPECT_EQ(form->actionButton()->y(), c.buttons);
            EXPECT_EQ(form->btnCancel->y(), c.buttons);
        }
    }
    // No item selected: the form keeps the layout it has.
    FillTable({withFrequency(frNTimesPerWeek)});
    CurRec = 1;
    LoadAddForm(1);
    // With index -1 the build takes the week boxes away but has no layout to choose. The top
    // therefore stays at 45, the week layout's value, while WeekPanelShown is false.
    Unit5::FormAdd->cmbFrequency->setCurrentIndex(-1);
    BuildDayPanel(*Unit5::FormAdd, 1);
    EXPECT_EQ(Unit5::FormAdd->frameGeometry().top(), 45);
    EXPECT_FALSE(WeekPanelShown);
}

TEST_F(DayPanelTest, WeekBoxesPlacesAndCaptions)
{
    TReminderRec rec = withFrequency(frNTimesPerWeek);
    // The flags count from 1 for Sunday to 7 for Saturday, so this ticks both ends of the row and
    // an index that is off by one would show.
    rec.WeekDays[1] = rec.WeekDays[7] = 1;
    FillTable({rec});
    LoadEditForm(1);
    ASSERT_TRUE(WeekPanelShown);
    EXPECT_FALSE(MonthPanelShown);
    const QStringList names = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    // Boxes stand 64 apart, and each caption starts 8 to the left of its box: the seventh box is
    // at 140 + 6 * 64 = 524, its caption at 516.
    const int boxLefts[] = {140, 204, 268, 332, 396, 460, 524};
    const int captionLefts[] = {132, 196, 260, 324, 388, 452, 516};
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(WeekBoxes[i]->objectName(), QStringLiteral("WeekBox%1").arg(i));
        EXPECT_EQ(WeekBoxes[i]->geometry(), QRect(boxLefts[i - 1], 250, 17, 17));
        // The check box has no text of its own; the visible caption is a separate label, placed
        // below it.
        EXPECT_TRUE(WeekBoxes[i]->text().isEmpty());
        EXPECT_EQ(WeekLabels[i]->text(), names[i - 1]);
        EXPECT_EQ(WeekLabels[i]->pos(), QPoint(captionLefts[i - 1], 270));
        EXPECT_EQ(WeekLabels[i]->objectName(), QStringLiteral("WeekLabel%1").arg(i));
        // isHidden reports the widget's own state, so the check does not depend on whether the
        // form is on the screen.
        EXPECT_FALSE(WeekBoxes[i]->isHidden());
        EXPECT_FALSE(WeekLabels[i]->isHidden());
    }
    EXPECT_EQ(tickedCaptions(Unit4::FormEdit), (QStringList{"SUN", "SAT"}));
}

TEST_F(DayPanelTest, MonthBoxesPlacesAndCaptions)
{
    TReminderRec rec = withFrequency(frNTimesPerMonth);
    rec.MonthDays[11] = 1;
    FillTable({rec});
    LoadEditForm(1);
    ASSERT_TRUE(MonthPanelShown);
    EXPECT_FALSE(WeekPanelShown);
    const int captionLefts[] = {70, 120, 170, 220, 270, 320, 370, 420, 470, 520};
    const int boxLefts[] = {86, 136, 186, 236, 286, 336, 386, 436, 486, 536};
    const int rowTops[] = {240, 260, 280};
    for (int d = 1; d <= 30; ++d) {
        SCOPED_TRACE(d);
        // Ten days to a row, counted from 0: day 23 has column 2 and row 2, so its caption is at
        // 170, 280 and its box at 186, 280.
        const int column = (d - 1) % 10, top = rowTops[(d - 1) / 10];
        EXPECT_EQ(MonthLabels[d]->pos(), QPoint(captionLefts[column], top));
        // Single digits are padded with a space in front, so day 4 reads " 4".
        EXPECT_EQ(MonthLabels[d]->text(), (d < 10 ? " " : "") + QString::number(d));
        EXPECT_EQ(MonthLabels[d]->objectName(), QStringLiteral("MonthLabel%1").arg(d));
        EXPECT_EQ(MonthBoxes[d]->geometry(), QRect(boxLefts[column], top, 17, 17));
        EXPECT_EQ(MonthBoxes[d]->objectName(), QStringLiteral("MonthBox%1").arg(d));
    }
    // Slot 31 is not the 31st but the last day of the month. It ends the third row, outside the
    // grid of ten columns, with a wider gap between caption and box.
    EXPECT_EQ(LdomLabel->text(), "LDOM");
    EXPECT_EQ(LdomLabel->pos(), QPoint(562, 280));
    EXPECT_EQ(LdomLabel->objectName(), "LdomLabel");
    EXPECT_EQ(MonthBoxes[31]->geometry(), QRect(602, 280, 17, 17));
    EXPECT_EQ(tickedCaptions(Unit4::FormEdit), QStringList{"11"});

    rec.MonthDays[11] = 0;
    // The last day carries a 2 here where the other flags use 1, and its box must be ticked all
    // the same.
    rec.MonthDays[31] = 2;
    FillTable({rec});
    LoadEditForm(1);
    EXPECT_EQ(tickedCaptions(Unit4::FormEdit), QStringList{"LDOM"});
}

TEST_F(DayPanelTest, SwitchingNeverLeavesMoreThanOneSet)
{
    FillTable({withFrequency(frNTimesPerWeek)});
    CurRec = 1;
    LoadAddForm(1);
    // A QPointer becomes null when its object is deleted, so it can tell at the end whether the
    // first box was destroyed.
    QPointer<QCheckBox> firstWeekBox = WeekBoxes[1];
    auto* add = Unit5::FormAdd;
    for (int round = 0; round < 5; ++round) {
        choose(add->cmbFrequency, frNTimesPerMonth);
        // findChildren also returns hidden widgets, so a week set left behind would make this 38
        // instead of 31.
        EXPECT_EQ(add->findChildren<QCheckBox*>().size(), 31);
        // The form has other labels too, so only those with the names of the run-time ones are
        // counted: 30 day numbers and LDOM, or seven weekdays.
        EXPECT_EQ(add->findChildren<QLabel*>(QRegularExpression("^(WeekLabel|MonthLabel|LdomLabel)")).size(), 31);
        choose(add->cmbFrequency, frNTimesPerWeek);
        EXPECT_EQ(add->findChildren<QCheckBox*>().size(), 7);
        EXPECT_EQ(add->findChildren<QLabel*>(QRegularExpression("^(WeekLabel|MonthLabel|LdomLabel)")).size(), 7);
    }
    EXPECT_TRUE(firstWeekBox.isNull()) << "the first set was destroyed, not hidden";

    // A build on the other form takes the set away from this one.
    LoadEditForm(1);
    EXPECT_TRUE(add->findChildren<QCheckBox*>().isEmpty());
    EXPECT_EQ(Unit4::FormEdit->findChildren<QCheckBox*>().size(), 7);
    EXPECT_EQ(WeekBoxes[1]->parentWidget(), Unit4::FormEdit->face());

    // A frequency without boxes must remove the set and also undo the taller layout, hence the
    // checks of the frame and of the notes field.
    choose(Unit4::FormEdit->cmbFrequency, frWeekly);
    EXPECT_TRUE(Unit4::FormEdit->findChildren<QCheckBox*>().isEmpty());
    EXPECT_FALSE(WeekPanelShown);
    EXPECT_FALSE(MonthPanelShown);
    EXPECT_EQ(Unit4::FormEdit->frameGeometry().top(), 85);
    EXPECT_EQ(Unit4::FormEdit->frameGeometry().height(), 449);
    EXPECT_EQ(Unit4::FormEdit->txtNotes->y(), 257);
}

TEST_F(DayPanelTest, SwitchingBackShowsTheStoredFlagsNotTheTicksInBetween)
{
    TReminderRec rec = withFrequency(frNTimesPerWeek);
    rec.WeekDays[2] = rec.WeekDays[5] = 1;
    FillTable({rec});
    CurRec = 1;
    LoadEditForm(1);
    auto* edit = Unit4::FormEdit;
    EXPECT_EQ(tickedCaptions(edit), (QStringList{"MON", "THU"}));
    // TUE is ticked by hand and never stored. Each switch builds the boxes anew from the record,
    // so this tick is lost and only the stored MON and THU return.
    WeekBoxes[3]->setChecked(true);
    choose(edit->cmbFrequency, frNTimesPerMonth);
    MonthBoxes[4]->setChecked(true);
    choose(edit->cmbFrequency, frNTimesPerWeek);
    EXPECT_EQ(tickedCaptions(edit), (QStringList{"MON", "THU"}));
}

TEST_F(DayPanelTest, NewReminderGetsUntickedBoxes)
{
    FillTable({withFrequency(frNTimesPerMonth)});
    CurRec = 1;
    LoadAddForm(1);
    // The record was made for a monthly frequency and no weekday was set in it, so the week set
    // that replaces the month set has to start empty.
    choose(Unit5::FormAdd->cmbFrequency, frNTimesPerWeek);
    EXPECT_EQ(Unit5::FormAdd->findChildren<QCheckBox*>().size(), 7);
    EXPECT_TRUE(tickedCaptions(Unit5::FormAdd).isEmpty());
}

TEST_F(DayPanelTest, BoxesComeRightAfterTheFrequencyInTheTabOrder)
{
    const struct {
        int frequency;
        QString box;
        int count;
    } cases[] = {{frNTimesPerWeek, QStringLiteral("WeekBox%1"), 7}, {frNTimesPerMonth, QStringLiteral("MonthBox%1"), 31}};
    for (Gui::ReminderForm* form : {static_cast<Gui::ReminderForm*>(Unit5::FormAdd),
                                    static_cast<Gui::ReminderForm*>(Unit4::FormEdit)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(form->objectName().toStdString() + " frequency " + std::to_string(c.frequency));
            FillTable({withFrequency(c.frequency)});
            CurRec = 1;
            load(form);
            // The stops Tab makes from the frequency on: the shown controls that take the focus.
            QStringList order;
            // The focus chain is a ring, so the walk ends when it is back at the frequency. It
            // also holds widgets that Tab does not stop at: those without Tab focus, those hidden
            // on the form and those belonging to another window, such as a popup.
            for (QWidget* w = form->cmbFrequency->nextInFocusChain(); w != form->cmbFrequency; w = w->nextInFocusChain())
                if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form) && w->window() == form)
                    order << w->objectName();
            QStringList boxes;
            for (int d = 1; d <= c.count; ++d)
                boxes << c.box.arg(d);
            EXPECT_EQ(order.mid(0, c.count), boxes);
            // value returns an empty string when the list is too short, so a missing stop is
            // reported as a failed comparison instead of an access beyond the end.
            EXPECT_EQ(order.value(c.count), QStringLiteral("txtNoticeDays")) << "the form's order goes on after them";
        }
    }
}

} // namespace
