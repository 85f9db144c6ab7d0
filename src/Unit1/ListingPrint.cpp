// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1/ListingPrint.h"

#include "Common/DateText.h"
#include "Common/Gui/Printer.h"
#include "Common/Gui/RecordText.h"
#include "Common/ReminderTable.h"
#include "VInfoF/VersionInfo.h"

#include <QApplication>

#include <chrono>

namespace Unit1 {

void PrintReminderList()
{
    // Asked before the job exists, so cancelling leaves no job begun.
    if (!Gui::ChoosePrinter(QApplication::activeWindow(), QStringLiteral("Current reminders.pdf")))
        return;
    Gui::PrintJob job(QStringLiteral("Quorvel – current reminders"));
    Gui::Printer& out = Gui::ThePrinter();
    const QString indent(10, u' ');

    out.writeLine(indent + QStringLiteral("Quorvel, vers. ") + VInfoF::VerMajor + u'.' + VInfoF::VerMinor
                  + QStringLiteral(" - Current Reminders Listing"));
    out.writeLine(QString());

    const Common::Date today = Common::Today();
    for (int slot = 1; slot <= Common::RecCount; ++slot) {
        const Common::TReminderRec& rec = Common::Reminders[slot];
        // Skipped before the date is parsed, so an unreadable date in a deleted record cannot stop
        // the listing.
        if (rec.isDeleted())
            continue;
        const Common::Date due = Common::ParseDateText(rec.StartDate.view());
        // With a start date of 10 March and NoticeDays 3, the reminder is listed from 7 March on.
        // There is no upper limit, so an overdue one is listed too.
        if (today < due - std::chrono::days(rec.NoticeDays))
            continue;
        out.writeLine(indent + Gui::FromRecord(Common::FormatDateText(due)) + u' ');
        out.writeLine(QString(20, u' ') + Gui::FromRecord(rec.ReminderText.view()) + u' ');
        out.writeIndented(30, Gui::FromRecord(rec.Notes.view()));
        out.writeLine(QString());
    }

    // Reached only when the loop has gone through every slot; an exception from a date bypasses it
    // and leaves the job to its destructor.
    job.close();
}

} // namespace Unit1
