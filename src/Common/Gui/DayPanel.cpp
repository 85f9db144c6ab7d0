// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/DayPanel.h"

#include "Common/Gui/Controls.h"
#include "Common/Gui/ErrorGuard.h"
#include "Common/Gui/ReminderForm.h"
#include "Common/Record.h"
#include "Common/ReminderTable.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace Gui {

OneBased<QCheckBox, 7> WeekBoxes;
OneBased<QLabel, 7> WeekLabels;
bool WeekPanelShown = false;
OneBased<QCheckBox, 31> MonthBoxes;
OneBased<QLabel, 30> MonthLabels;
QPointer<QLabel> LdomLabel;
bool MonthPanelShown = false;

namespace {

constexpr int BoxSize = 17;
constexpr const char* WeekdayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr int CaptionWidth = 36;

struct Layout {
    int formTop, formHeight, label9Top, notesTop, buttonTop;
};
constexpr Layout NormalLayout{85, 449, 247, 257, 375};
constexpr Layout WeekLayout{45, 489, 300, 320, 420};
constexpr Layout MonthLayout{40, 500, 310, 330, 430};

void layOut(ReminderForm& form, const Layout& l)
{
    form.setOuterTopAndHeight(l.formTop, l.formHeight);
    form.Label9->move(form.Label9->x(), l.label9Top);
    form.txtNotes->move(form.txtNotes->x(), l.notesTop);
    form.actionButton()->move(form.actionButton()->x(), l.buttonTop);
    form.btnCancel->move(form.btnCancel->x(), l.buttonTop);
}

// Each new control joins the tab order after the previous one, and is shown at once because
// the form may already be on screen.
class Builder {
public:
    // The boxes come right after the frequency that asks for them, in the Tab order as on the form.
    explicit Builder(ReminderForm& form) : form_(form), previous_(form.cmbFrequency) {}

    // The box has no text of its own; spoken, it is called by what it stands for.
    QCheckBox* box(const QString& name, const QString& spoken, int left, int top, bool ticked)
    {
        auto* b = MakeControl<QCheckBox>(form_.face(), name, {left, top, BoxSize, BoxSize});
        b->setAccessibleName(spoken);
        b->setChecked(ticked);
        if (previous_)
            QWidget::setTabOrder(previous_, b);
        previous_ = b;
        b->show();
        return b;
    }

    QLabel* caption(const QString& name, const QString& text, int left, int top)
    {
        auto* l = MakeControl<QLabel>(form_.face(), name, {left, top}, text);
        // Never narrower than designed; wider when the face needs it, so "LDOM" is not clipped.
        l->resize(std::max(CaptionWidth, l->width()), l->height());
        l->show();
        return l;
    }

private:
    ReminderForm& form_;
    QWidget* previous_;
};

QString numbered(const char* stem, int i)
{
    return QLatin1String(stem) + QString::number(i);
}

void buildWeekPanel(ReminderForm& form, const Common::TReminderRec& rec)
{
    Builder build(form);
    for (int i = 1; i <= 7; ++i)
        WeekBoxes[i] = build.box(numbered("WeekBox", i), QLatin1String(WeekdayNames[i - 1]), 140 + 64 * (i - 1), 250,
                                 rec.WeekDays.isOn(i));
    const QString names = QStringLiteral("SUNMONTUEWEDTHUFRISAT");
    for (int i = 1; i <= 7; ++i)
        WeekLabels[i] = build.caption(numbered("WeekLabel", i), names.mid(3 * i - 3, 3), 132 + 64 * (i - 1), 270);
    WeekPanelShown = true;
}

void buildMonthPanel(ReminderForm& form, const Common::TReminderRec& rec)
{
    Builder build(form);
    for (int row = 1; row <= 3; ++row) {
        const int top = 240 + 20 * (row - 1);
        for (int col = 1; col <= 10; ++col) {
            const int d = 10 * (row - 1) + col;
            const int x = 70 + 50 * (col - 1);
            MonthLabels[d] = build.caption(numbered("MonthLabel", d), QStringLiteral("%1").arg(d, 2), x, top);
            MonthBoxes[d] = build.box(numbered("MonthBox", d), numbered("Day ", d), x + 16, top, rec.MonthDays.isOn(d));
        }
    }
    LdomLabel = build.caption(QStringLiteral("LdomLabel"), QStringLiteral("LDOM"), 562, 280);
    MonthBoxes[31] = build.box(numbered("MonthBox", 31), QStringLiteral("Last day of the month"), 602, 280, rec.MonthDays.isOn(31));
    MonthPanelShown = true;
}

} // namespace

void BuildDayPanel(ReminderForm& form, int slot)
{
    const int k = form.cmbFrequency->currentIndex();
    form.applyIntervalRule();

    if (WeekPanelShown) {
        for (int i = 1; i <= 7; ++i) {
            delete WeekBoxes[i];
            delete WeekLabels[i];
        }
        WeekPanelShown = false;
    }
    if (MonthPanelShown) {
        for (int d = 1; d <= 31; ++d) {
            delete MonthBoxes[d];
            if (d <= 30)
                delete MonthLabels[d];
            else
                delete LdomLabel;
        }
        MonthPanelShown = false;
    }

    const Common::TReminderRec& rec = Common::Reminders[slot];
    if (k >= Common::frOneTime && k <= Common::frEveryNYears) {
        layOut(form, NormalLayout);
    } else if (k == Common::frNTimesPerWeek) {
        buildWeekPanel(form, rec);
        layOut(form, WeekLayout);
    } else if (k == Common::frNTimesPerMonth) {
        buildMonthPanel(form, rec);
        layOut(form, MonthLayout);
    }
}

void AttachDayPanel(ReminderForm& form)
{
    // A form made anew carries no day boxes, so the first build destroys none.
    WeekPanelShown = false;
    MonthPanelShown = false;
    // activated fires on the user's choice only, never when the load sets the index.
    QObject::connect(form.cmbFrequency, &QComboBox::activated, &form,
                     [&form] { Guarded([&form] { BuildDayPanel(form, Common::CurRec); }); });
}

} // namespace Gui
