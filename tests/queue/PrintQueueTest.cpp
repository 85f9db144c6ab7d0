// SPDX-License-Identifier: GPL-3.0-or-later
// The two printouts sent through the real print dialog to a CUPS queue, compared with the
// same prints to PDF.

#include "PrivateCups.h"
#include "QueueTestSupport.h"

#include "ui/PdfText.h"
#include "ui/PrintDialogDriver.h"
#include "ui/UiTestSupport.h"

#include "Common/Gui/Printer.h"
#include "Unit1/ListingPrint.h"
#include "Unit3/ReminderPage.h"
#include "VInfoF/VersionInfo.h"

#include <functional>

using namespace TestSupport;

namespace {

// Prints a one-page reminder and a 60-record listing through the print dialog and checks what
// comes out of the private CUPS queue. The first test prints each of them to a PDF file and then
// to the queue, and compares the two word by word. The second prints the listing to a file once,
// as the reference for copies, ranges and page order, and also checks the job titles. The tests
// share TheQueue, whose nextJob() goes by a running number, so every print to the queue has to be
// followed by one nextJob() call, as printToQueue() does.
class PrintQueueTest : public UiTest {
protected:
    void SetUp() override
    {
        // The macro returns from SetUp, so a machine where cupsd cannot start skips the tests and
        // shows the reason instead of failing them.
        if (!TheQueue || !TheQueue->running())
            GTEST_SKIP() << "cupsd could not start: " << (TheQueue ? TheQueue->failure().toStdString() : "not started");
        UiTest::SetUp();
        Gui::ReleasePrinter();
        Gui::SetPrintDialogAnswerForTesting(std::nullopt);
        VInfoF::VerMajor = QStringLiteral("3");
        VInfoF::VerMinor = QStringLiteral("0");
    }
    void TearDown() override
    {
        Gui::ReleasePrinter();
        UiTest::TearDown();
    }

    QString file(const char* name) const { return QString::fromStdString((dir_.path() / name).string()); }

    // Prints through the real dialog with the choice made there.
    PrintDialogDriver print(const std::function<void()>& printout, const PrintChoice& choice)
    {
        const ModalFallback fallback;
        // The driver has to exist before printout() runs, because the dialog opens and is answered
        // inside that call.
        PrintDialogDriver dialog(choice);
        printout();
        EXPECT_TRUE(dialog.answered());
        return dialog;
    }

    // The same print on the queue; the job as it left it.
    QueuedJob printToQueue(const std::function<void()>& printout, PrintChoice choice = {})
    {
        const PrintDialogDriver dialog = print(printout, choice.to(PrivateCups::Queue));
        EXPECT_TRUE(dialog.printers.contains(PrivateCups::Queue)) << dialog.printers.join(u',').toStdString();
        const std::optional<QueuedJob> job = TheQueue->nextJob();
        // ADD_FAILURE does not end the test, so the caller gets a job with an empty file name and
        // has to stop on that itself.
        if (!job) {
            ADD_FAILURE() << "no job left the queue";
            return {};
        }
        return *job;
    }
};

void printPage()
{
    Unit3::PrintReminderPage(QStringLiteral("01/15/2025"), QStringLiteral("Renew the passport before the summer holidays!"),
                             {QStringLiteral("Photos from the shop on the corner,"), QStringLiteral("the old passport,"),
                              QString(), QStringLiteral("and the €85 fee in cash — “exact”.")});
}

void printListing()
{
    std::vector<Common::TReminderRec> records;
    for (int i = 1; i <= 60; ++i) {
        RecordFields r;
        r.text = "Reminder number " + std::to_string(i);
        // The literal is split after \x80 because a hex escape takes every hex digit that follows:
        // "\x805" would be read as one character.
        r.notes = "Notes of " + std::to_string(i) + " \x96 \x80" "5\r\nsecond line";   // an en dash and the euro sign, in the code page
        records.push_back(MakeRecord(r));
    }
    FillTable(records);
    Unit1::PrintReminderList();
}

TEST_F(PrintQueueTest, QueueIsOfferedFirstAndPrintsWhatThePdfShows)
{
    struct Case { const char* name; std::function<void()> printout; bool anchors; QString codePageWord; };
    const Case cases[] = {{"page", printPage, true, QStringLiteral("“exact”.")}, {"listing", printListing, false, QStringLiteral("€5")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdfFile = file(c.name);
        const PrintDialogDriver toFile = print(c.printout, PrintChoice{}.into(pdfFile));
        // The queue is expected to be preselected because addQueue() made it the default
        // destination.
        EXPECT_EQ(toFile.offeredPrinter, PrivateCups::Queue);
        const QueuedJob job = printToQueue(c.printout);
        ASSERT_FALSE(job.file.isEmpty());

        const PdfText pdf = ReadPdf(pdfFile);
        const PdfText queued = ReadPdf(job.file);
        if (c.anchors) {
            // And both where the page puts them: 300 dots to the inch from the printable area.
            const QPointF origin = Gui::PrintableArea().topLeft();
            // Positions are in dots from the corner of the printable area. "Current" at (600, 100)
            // becomes 600 * 72 / 300 = 144 points across and 24 points down.
            const struct { const char* word; QPoint at; } anchors[] = {
                {"Current", {600, 100}}, {"from", {850, 325}}, {"Photos", {300, 725}}, {"and", {300, 950}}};
            for (const auto& a : anchors) {
                SCOPED_TRACE(a.word);
                const Word* w = queued.find(QString::fromLatin1(a.word));
                ASSERT_NE(w, nullptr);
                EXPECT_NEAR(w->x, origin.x() + a.at.x() * 72.0 / 300, 1.0);
                EXPECT_NEAR(w->y, origin.y() + a.at.y() * 72.0 / 300, 2.0);
            }
        }
        // Without this a PDF that yielded no text would pass, since the loop below would have
        // nothing to compare.
        ASSERT_GT(pdf.words.size(), 10);
        EXPECT_NE(queued.find(c.codePageWord), nullptr);
        ASSERT_EQ(queued.pages, pdf.pages);
        // The loop indexes both lists with the same i, so the sizes must match before it starts.
        ASSERT_EQ(queued.words.size(), pdf.words.size());
        for (qsizetype i = 0; i < pdf.words.size(); ++i) {
            const Word& w = queued.words[i];
            const Word& p = pdf.words[i];
            SCOPED_TRACE(p.text.toStdString());
            // Fatal on purpose: after one differing word the lists may be out of step, and the
            // rest would only be noise.
            ASSERT_EQ(w.text, p.text);
            EXPECT_EQ(w.page, p.page);
            // Where each word sits, as a fraction of the page.
            EXPECT_NEAR(w.x / queued.pageWidth, p.x / pdf.pageWidth, 0.001);
            // On a page 800 points high a tolerance of 0.001 allows 0.8 points.
            EXPECT_NEAR(w.y / queued.pageHeight, p.y / pdf.pageHeight, 0.001);
            EXPECT_NEAR(w.xMax / queued.pageWidth, p.xMax / pdf.pageWidth, 0.001);
            EXPECT_NEAR(w.yMax / queued.pageHeight, p.yMax / pdf.pageHeight, 0.001);
        }
    }
}

TEST_F(PrintQueueTest, QueueGetsTheCopiesRangeOrderAndTitleChosen)
{
    print(printListing, PrintChoice{}.into(file("reference")));
    const QStringList pages = ReadPdf(file("reference")).pageTexts();
    // The cases below use pages[1] and pages[2], so the listing must fill at least three pages.
    ASSERT_GE(pages.size(), 3);

    struct Case { const char* name; std::function<void()> printout; PrintChoice choice; QStringList pages; QString title; };
    // Copies are expected collated: three pages printed twice come out as 1, 2, 3, 1, 2, 3. Pages
    // 2 to 3 with the last first come out as 3, 2.
    const Case cases[] = {
        {"two copies", printListing, PrintChoice{}.times(2), pages + pages, QStringLiteral("Quorvel – current reminders")},
        {"pages 2 to 2", printListing, PrintChoice{}.range(2, 2), {pages[1]}, QStringLiteral("Quorvel – current reminders")},
        {"pages 2 to 3, last page first", printListing, PrintChoice{}.range(2, 3).lastPageFirst(), {pages[2], pages[1]},
         QStringLiteral("Quorvel – current reminders")},
        {"page", printPage, PrintChoice{}, {}, QStringLiteral("Quorvel – Renew the passport before the summer holidays!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QueuedJob job = printToQueue(c.printout, c.choice);
        ASSERT_FALSE(job.file.isEmpty());
        // The title is checked twice, as the job name the backend was given and as the Title
        // inside the PDF. Its en dash also shows whether non-ASCII text survives both ways.
        EXPECT_EQ(job.title, c.title);
        EXPECT_EQ(PdfInfo(job.file, QStringLiteral("Title")), c.title);
        EXPECT_EQ(PdfInfo(job.file, QStringLiteral("Creator")), QStringLiteral("Quorvel"));
        // An empty list means that the page texts are not compared, as in the "page" case.
        if (!c.pages.isEmpty()) {
            EXPECT_EQ(ReadPdf(job.file).pageTexts(), c.pages);
        }
    }
}

} // namespace
