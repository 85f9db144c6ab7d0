// SPDX-License-Identifier: GPL-3.0-or-later
// The README's pictures: each window rendered offscreen with a few reminders and saved as a
// PNG file into QUORVEL_SCREENSHOT_DIR. Not part of the test suite; scripts/screenshots.sh
// runs it.

#include "ui/EditorTestSupport.h"
#include "ui/MainWindowTestSupport.h"
#include "ui/Palettes.h"
#include "ui/ScriptedUser.h"
#include "ui/UiTestSupport.h"

#include "Common/CheckRun.h"
#include "Common/DateText.h"
#include "Common/NextOccurrence.h"
#include "Unit3/CheckRunDialogs.h"
#include "Unit3/CurrentReminderDialog.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace TestSupport;
using Common::TReminderRec;

namespace {

// Each test brings a window into a known state, grabs its pixels and writes them under a fixed
// name, so the checks here mostly guard that the picture could be taken at all. Records reach the
// windows by two routes: the main-window fixture writes them to the data file before it creates
// the form, while the other tests fill the in-memory table and set CurRec and any dates
// themselves. Save and the printed-page test both get their target from ScreenshotPath, which
// turns a bare name into a .png path and makes the folder if needed.
QString ScreenshotPath(const char* name)
{
    const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    // ADD_FAILURE marks the test as failed but carries on; the fatal assertions return without a
    // value and so cannot be used in a function that returns a QString.
    if (dir.isEmpty())
        ADD_FAILURE() << "QUORVEL_SCREENSHOT_DIR names no folder";
    QDir().mkpath(dir);
    return QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".png"));
}

void Save(QWidget& window, const char* name)
{
    const QString path = ScreenshotPath(name);
    // grab() paints the widget and its children into a pixmap, and save() picks the PNG format
    // from the path's suffix.
    EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
}

// Whatever is not passed keeps MakeRecord's defaults: an event reminder ending 12/31/2029 with no
// notice days, and an identity of its own.
TReminderRec rec(const char* text, const char* start, std::uint8_t frequency = Common::frOneTime,
                 const char* notes = "")
{
    return MakeRecord({.text = text, .start = start, .frequency = frequency, .notes = notes});
}

class MainWindowPictures : public MainWindowTestBase {
protected:
    Unit1::TfrmGrid& open(const std::vector<TReminderRec>& records)
    {
        // The file has to be on disk before the form is created, so that the form finds these
        // records when it loads.
        WriteDataFile(records);
        Unit1::TfrmGrid& w = Create();
        w.showMaximized();   // as the program opens it
        // Waits until the window is active, so the picture does not depend on how quickly it was
        // shown. It is EXPECT and not ASSERT because this function returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }
};

TEST_F(MainWindowPictures, MainWindow)
{
    Unit1::TfrmGrid& w = open({rec("Mother's birthday", "03/14/2025", Common::frOneTime, "Flowers, and call in the morning"),
                               rec("Wedding anniversary", "06/21/2025", Common::frOneTime, "Book the table at Luigi's"),
                               rec("Car insurance", "02/01/2025", Common::frOneTime, "Policy 44-1187, paid by transfer"),
                               rec("Dentist", "01/28/2025"),
                               rec("Water the plants", "1/17/2025", Common::frOneTime, "Every three days")});
    Save(w, "main-window");
}

// Run by scripts/screenshots.sh on a 1920 × 1080 screen of its own.
TEST_F(MainWindowPictures, MainWindowOnAFullHdDesktop)
{
    // The window is shown maximized, so the screen decides the size of the picture. On any other
    // size the test skips and writes nothing.
    if (QGuiApplication::primaryScreen()->size() != QSize(1920, 1080))
        GTEST_SKIP() << "wants a 1920 x 1080 screen";
    // The notes range from none, through one with a line break, to one far longer than the rest,
    // so the picture shows how the list copes with each.
    std::vector<TReminderRec> records = {
        rec("Mother's birthday", "03/14/2025", Common::frAnnually, "Flowers, and call in the morning before she goes out to the market"),
        rec("Wedding anniversary", "06/21/2025", Common::frAnnually, "Book the table at Luigi's\r\nAsk for the window table"),
        rec("Car insurance", "02/01/2025", Common::frAnnually, "Policy 44-1187, paid by transfer"),
        rec("Dentist", "01/28/2025"),
        rec("Water the plants", "01/17/2025", Common::frEveryNDays, "Every three days"),
        rec("Pay the rent", "02/01/2025", Common::frMonthly, "Standing order; check that it went through"),
        rec("Renew passport", "04/30/2025", Common::frOneTime,
            "The old one runs out in June. Photos from the shop on the corner; the form is on the desk, "
            "the fee is paid at the counter, and the appointment has to be booked online three weeks ahead"),
        rec("Anna's birthday", "09/02/2025", Common::frAnnually, "Books: the second volume"),
        rec("Recycling", "01/20/2025", Common::frBiWeekly),
        rec("Tax return", "05/31/2025", Common::frAnnually, "Receipts in the blue folder"),
    };
    Unit1::TfrmGrid& w = open(records);
    Save(w, "main-window-1920x1080");
}

TEST_F(MainWindowPictures, MainWindowOnADarkPalette)
{
    // The palette belongs to the whole application, so the present one is kept here and put back
    // at the end; later tests in the same process would otherwise be drawn dark.
    const QPalette light = QApplication::palette();
    QApplication::setPalette(TestSupport::DarkPalette());
    {
        Unit1::TfrmGrid& w = open({rec("Mother's birthday", "03/14/2025", Common::frOneTime, "Flowers, and call in the morning"),
                                   rec("Car insurance", "02/01/2025", Common::frOneTime, "Policy 44-1187, paid by transfer"),
                                   rec("Dentist", "01/28/2025")});
        Save(w, "main-window-dark");
        Unit2::CreateForm2();
        // CurRec and the argument of LoadDeleteForm name the same table slot; slots count from 1.
        Common::CurRec = 1;
        Unit2::LoadDeleteForm(1);
        whileShown(*Unit2::Form2, [&] { Save(*Unit2::Form2, "delete-dark"); });
        // Drops the main window while the dark palette is still set, before the light one returns.
        // w must not be used after this.
        window_.reset();
    }
    QApplication::setPalette(light);
}

TEST_F(MainWindowPictures, AcknowledgePause)
{
    Unit1::TfrmGrid& w = open({rec("Pay the rent", "02/01/2025", Common::frMonthly),
                               rec("Anna's birthday", "03/14/2025", Common::frAnnually),
                               rec("Renew passport", "01/20/2025"),
                               rec("Water the plants", "01/15/2025", Common::frWeekly)});
    // Sorting comes first because row 2 is a position in the list: selected before the sort, it
    // could be a different reminder.
    w.btnSortbyDate->click();
    w.SelectRow(2);
    w.btnAck->click();   // the list as it stands during the acknowledge pause
    // Handles the events the click left queued, repaints among them, before the grab.
    QApplication::processEvents();
    Save(w, "main-acknowledge-pause");
}

class CurrentReminderPicture : public UiTest {};

TEST_F(CurrentReminderPicture, CurrentReminder)
{
    // Form3 is a global that outlives a single test, so it is created only if no earlier test has
    // done so.
    if (!Common::Form3Created)
        Unit3::CreateForm3();
    FillTable({MakeRecord({.text = "Pay the rent", .start = "01/18/2025", .noticeDays = 5,
                           .notes = "Transfer before noon\r\nReference: flat 4B"})});
    Common::CurRec = 1;
    Common::DueDate = Common::ParseDateText("01/18/2025");
    // The dialog is opened directly, without a check run to work out the dates, so they are set by
    // hand: due 01/18/2025 less the record's 5 notice days gives 01/13/2025.
    Common::NextDate = Common::DueDate - std::chrono::days(5);
    // The script must be in place before ShowCurrentReminder is called, since its steps run while
    // that call has the dialog open.
    ScriptedUser user({[](QDialog& form) {
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        Unit3::Form3->Edit2->setFocus();   // where the first showing puts it
        Save(form, "current-reminder");
        // press() returns a step for the named button, and the second pair of parentheses runs it
        // on this form at once. It comes after Save, because the press answers the dialog.
        press("btnIgn")(form);
    }});
    Unit3::CheckRunDialogs dialogs;
    dialogs.ShowCurrentReminder();
}

// The page the current-reminder dialog prints, as pdftoppm renders the PDF.
TEST_F(CurrentReminderPicture, PrintedPage)
{
    if (!Common::Form3Created)
        Unit3::CreateForm3();
    // \x80 \x93 \x94 \x96 \x97: the euro sign, curly quotes and dashes, in the code page.
    FillTable({MakeRecord({.text = "Renew the passport \x96 photos, form, \x80" "85",
                           .start = "01/18/2025",
                           .noticeDays = 5,
                           .notes = "Photos from \x93Studio Lux\x94 on Elm Street \x97 open till 6\r\n"
                                    "Bring the old passport\r\n\r\n"
                                    "The office closes at noon on Fridays, so go early in the week "
                                    "and take a number at the door."})});
    Common::CurRec = 1;
    Common::DueDate = Common::ParseDateText("01/18/2025");
    Common::NextDate = Common::DueDate - std::chrono::days(5);
    const QString pdf = QDir(QString::fromStdString(dir_.path().string())).filePath(QStringLiteral("page.pdf"));
    // The answer to the print dialog is set beforehand, so printing goes to this PDF in the test's
    // own directory without anybody choosing a printer.
    Gui::SetPrintDialogAnswerForTesting(Gui::PrintDialogAnswer::ToPdf(pdf));
    ScriptedUser user({press("btnPrint")});
    Unit3::CheckRunDialogs dialogs;
    dialogs.ShowCurrentReminder();
    const QString png = ScreenshotPath("printed-page");
    QProcess render;
    // The top of the sheet, where the page prints.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-H"), QStringLiteral("300"),
                                              QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, png.chopped(4)});
    // Also false when pdftoppm could not be started. These two checks are fatal because without
    // the PNG there is nothing to draw on below.
    ASSERT_TRUE(render.waitForFinished(30000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    // A thin edge, so the white sheet stands out on a white page.
    QImage sheet(png);
    QPainter edge(&sheet);
    edge.setPen(Qt::lightGray);
    // A one-pixel pen draws the right and bottom lines at x + width and y + height, hence the -1:
    // on a sheet 600 pixels wide the lines fall on columns 0 and 599, both inside the image.
    edge.drawRect(sheet.rect().adjusted(0, 0, -1, -1));
    edge.end();
    EXPECT_TRUE(sheet.save(png)) << png.toStdString();
}

class EditorPictures : public EditorTest {};

TEST_F(EditorPictures, AddEditAndDeleteForms)
{
    const std::pair<const char*, TReminderRec> shots[] = {
        {"add-normal", everyNReminder()}, {"add-week", weekReminder()}, {"add-month", monthReminder()}};
    for (const auto& [name, record] : shots) {
        // FillTable starts again at slot 1, so each round replaces the record of the round before
        // and the form can always load slot 1.
        FillTable({record});
        Common::CurRec = 1;
        Unit5::LoadAddForm(1);
        whileShown(*Unit5::FormAdd, [&] {
            QApplication::processEvents();
            Save(*Unit5::FormAdd, name);
        });
    }
    FillTable({monthReminder()});
    Unit4::LoadEditForm(1);
    whileShown(*Unit4::FormEdit, [&] { Save(*Unit4::FormEdit, "edit-month"); });
    FillTable({everyNReminder()});
    Unit2::LoadDeleteForm(1);
    whileShown(*Unit2::Form2, [&] { Save(*Unit2::Form2, "delete"); });
}

} // namespace
