// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The weekday and month-day check boxes, created at run time on the add or edit form for the
// frequencies "N" times per week and "N" times per month. One set serves both forms.

#include <QCheckBox>
#include <QLabel>
#include <QPointer>

#include <array>
#include <cassert>

namespace Gui {

class ReminderForm;

// Controls numbered from 1, as the record's flags they stand for. QPointer, because the form
// that owns them may go first.
template <class W, int N>
class OneBased {
public:
    QPointer<W>& operator[](int i) { assert(i >= 1 && i <= N); return items_[std::size_t(i - 1)]; }
    const QPointer<W>& operator[](int i) const { assert(i >= 1 && i <= N); return items_[std::size_t(i - 1)]; }
    static constexpr int size() { return N; }

private:
    std::array<QPointer<W>, N> items_;
};

extern OneBased<QCheckBox, 7> WeekBoxes;     // 1 = Sunday ... 7 = Saturday; names WeekBox1..7
extern OneBased<QLabel, 7> WeekLabels;       // "SUN" ... "SAT"; names WeekLabel1..7
extern bool WeekPanelShown;
extern OneBased<QCheckBox, 31> MonthBoxes;   // box 31 is the last day of the month; MonthBox1..31
extern OneBased<QLabel, 30> MonthLabels;     // " 1" ... "30"; MonthLabel1..30
extern QPointer<QLabel> LdomLabel;           // "LDOM", the caption of box 31
extern bool MonthPanelShown;

// Applies the interval rule, removes whatever day boxes exist (on either form), lays the form
// out for its frequency and, for 12 and 13, creates the boxes ticked from the slot's flags.
void BuildDayPanel(ReminderForm& form, int slot);

// For the add and edit forms as they are made: no boxes yet, and the frequency the user picks
// rebuilds them for slot CurRec.
void AttachDayPanel(ReminderForm& form);

} // namespace Gui
