// SPDX-License-Identifier: GPL-3.0-or-later
// The two printouts, printed to PDF and read back with poppler: texts, positions, fonts.

#include "PdfText.h"
#include "PrintDialogDriver.h"
#include "UiTestSupport.h"

#include "Common/Errors.h"
#include "Common/Gui/Application.h"
#include "Common/Gui/ErrorGuard.h"
#include "Common/Gui/Printer.h"
#include "Common/Gui/RecordText.h"
#include "Unit1/ListingPrint.h"
#include "Unit3/ReminderPage.h"
#include "VInfoF/VersionInfo.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>

using namespace TestSupport;

namespace {

// A reminder for the listing, built up from its text.
struct Listed {
    // Whatever the chain does not set keeps the defaults of RecordFields. The tests count on those
    // making a current reminder: Listed("Dentist") is expected in the listing under 01/15/2025.
    explicit Listed(std::string text) { record.text = std::move(text); }
    Listed& start(std::string d) { record.start = std::move(d); return *this; }
    Listed& end(std::string d) { record.end = std::move(d); return *this; }
    Listed& notice(std::int32_t days) { record.noticeDays = days; return *this; }
    Listed& notes(std::string n) { record.notes = std::move(n); return *this; }
    Listed& deleted(std::uint8_t d) { record.deleted = d; return *this; }
    // The implicit conversion lets a chain such as Listed("Dentist").notes("x") stand where
    // FillTable or a vector wants a record. The record is built at that moment, so setters called
    // later do not reach it.
    operator Common::TReminderRec() const { return MakeRecord(record); }
    RecordFields record;
};

class PrintoutTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The printer outlives a job and keeps its font, as the last test here shows. Without a
        // release, a listing could come out in the serif face left by an earlier test's page.
        Gui::ReleasePrinter();
        // The listing prints these two in its heading, and the tests compare that heading word for
        // word as "vers. 3.0".
        VInfoF::VerMajor = QStringLiteral("3");
        VInfoF::VerMinor = QStringLiteral("0");
        // This only names a file. Tests that print more than once append a suffix to it, so that
        // each output can be read on its own.
        pdf_ = QString::fromStdString((dir_.path() / "printout.pdf").string());
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the printer goes before the base fixture is torn down.
        Gui::ReleasePrinter();
        UiTest::TearDown();
    }

    void printTo(const QString& file, int dpi = 300)
    {
        // Nothing is printed yet; this stores the answer that printing then takes in place of the
        // dialog. Tests that want the real dialog pass std::nullopt to the same function.
        Gui::SetPrintDialogAnswerForTesting(Gui::PrintDialogAnswer::ToPdf(file, dpi));
    }

    // The printable area's top-left corner on the page, in points.
    QPointF origin() const
    {
        // The layout is counted from this corner, while positions read back from a PDF are counted
        // from the page's own corner, so the tests add it to each expected position.
        return Gui::PrintableArea().topLeft();
    }
    double printableBottom() const
    {
        // Measured from the top of the page like the positions read back, so the two can be
        // compared directly.
        return Gui::PrintableArea().bottom();
    }

    void printPage(const QStringList& notes)
    {
        // The date and text are fixed because other tests expect them literally, in the page's
        // lines and in the job title "Quorvel – Pay the rent".
        Unit3::PrintReminderPage(QStringLiteral("01/15/2025"), QStringLiteral("Pay the rent"), notes);
    }

    QString pdf_;
};

// ---- the current-reminder page ----

// Printers report all kinds of resolutions; the page must not move or shrink with them.
TEST_F(PrintoutTest, PageIsTheSameAtEveryResolution)
{
    for (int dpi : {72, 300, 360, 600, 1200}) {
        SCOPED_TRACE(dpi);
        const QString file = pdf_ + QString::number(dpi);
        printTo(file, dpi);
        printPage({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
        const PdfText pdf = ReadPdf(file);
        ASSERT_EQ(pdf.pages, 1);

        // In printing order: where each line's text starts, in dots of 1/300 inch.
        const QPoint items[] = {{600, 100}, {850, 325}, {250, 500}, {250, 575},
                                {250, 650}, {300, 725}, {300, 800}, {300, 875}};
        // The eight lines are title, credit, date, text, notes heading and three notes. The sizes
        // must match before the loop, since it uses one index for both lists.
        const QList<Line> lines = LinesOf(pdf);
        ASSERT_EQ(lines.size(), qsizetype(std::size(items)));
        // One dot is 0.24 points, so the title at {600, 100} is expected 144 points right of and
        // 24 points below the printable corner. The notes, 75 dots apart, stand 18 points apart.
        const double dot = 72.0 / 300;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i].text.toStdString());
            EXPECT_NEAR(lines[i].x, origin().x() + items[i].x() * dot, 1.0);
            EXPECT_NEAR(lines[i].y, origin().y() + items[i].y() * dot, 2.0);
        }
        // Fonts keep their point sizes: the 12-point date line stands about 12 points high.
        const Word* date = pdf.find(QStringLiteral("date:"));
        ASSERT_NE(date, nullptr);
        // A line is taken to be about 1.15 times its point size: 12 points give 13.8, and anything
        // from 11.8 to 15.8 passes.
        EXPECT_NEAR(date->yMax - date->y, 12 * 1.15, 2.0);
    }
}

TEST_F(PrintoutTest, ListingKeepsItsLinesAndPageBreaksAtEveryResolution)
{
    std::vector<Common::TReminderRec> records;
    for (int i = 1; i <= 80; ++i)
        records.push_back(Listed("item" + std::to_string(i)).notes("a note long enough to be seen " + std::to_string(i)));
    FillTable(records);
    printTo(pdf_, 300);
    Unit1::PrintReminderList();
    // The 300 dpi printout is the yardstick for the others. It has to run past one page, or the
    // comparison would say nothing about page breaks.
    const PdfText reference = ReadPdf(pdf_);
    ASSERT_GT(reference.pages, 1);
    for (int dpi : {72, 600, 1200}) {
        SCOPED_TRACE(dpi);
        const QString file = pdf_ + QString::number(dpi);
        printTo(file, dpi);
        Unit1::PrintReminderList();
        const PdfText pdf = ReadPdf(file);
        ASSERT_EQ(pdf.pages, reference.pages);
        // Equal word counts are required first because the loop reads both lists with the same
        // index.
        ASSERT_EQ(pdf.words.size(), reference.words.size());
        for (qsizetype i = 0; i < pdf.words.size(); ++i) {
            const Word& w = pdf.words[i];
            const Word& r = reference.words[i];
            ASSERT_EQ(w.text, r.text);
            ASSERT_EQ(w.page, r.page) << w.text.toStdString();
            // At 72 dpi a dot is a full point, so rounding to whole dots could move a word by up
            // to 0.5. The limit of 0.3 therefore asks for finer placement than the printer's own
            // dots.
            EXPECT_NEAR(w.x, r.x, 0.3) << w.text.toStdString();
            EXPECT_NEAR(w.y, r.y, 0.3) << w.text.toStdString();
        }
    }
}

TEST_F(PrintoutTest, PageCarriesItsTextsInTheirFonts)
{
    printTo(pdf_);
    printPage({QStringLiteral("Bring the receipt")});
    const QList<Line> lines = LinesOf(ReadPdf(pdf_));
    QStringList texts;
    for (const Line& l : lines)
        texts.append(l.text);
    // Comparing the whole list also catches extra lines and a wrong order, which looking for
    // single texts would miss.
    EXPECT_EQ(texts, (QStringList{"Current Reminder", "from Quorvel, by Brannic", "Reminder date: 01/15/2025",
                                  "Reminder text: Pay the rent", "Reminder notes:", "Bring the receipt"}));

    const QString fonts = FontsOf(pdf_);
    EXPECT_TRUE(fonts.contains(QLatin1String("Z003"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QLatin1String("LiberationSerif"))) << fonts.toStdString();

    // The title is blue, the date line black.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf_, pdf_});
    // pdftoppm adds the extension to the output name it is given. That name is pdf_ itself, so the
    // picture is printout.pdf.png.
    const QImage image(pdf_ + QStringLiteral(".png"));
    ASSERT_FALSE(image.isNull());
    // Pixels per layout dot: the picture has 50 per inch and the layout 300, so six dots make one
    // pixel.
    const double scale = 50.0 / 300.0;
    // Counts the pixels of one colour in a rectangle given in layout dots from the printable
    // corner. The corner is turned from points into dots, added, and the sum scaled to pixels; the
    // title's box of 1000 by 150 dots becomes about 166 by 25 pixels.
    auto inkIn = [&](QRect dots, auto isInk) {
        const QRect r(int((origin().x() * 300 / 72 + dots.x()) * scale), int((origin().y() * 300 / 72 + dots.y()) * scale),
                      int(dots.width() * scale), int(dots.height() * scale));
        int n = 0;
        // QRect::bottom() is top + height - 1, so the loop has to include it to cover the full
        // height; the same goes for right().
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += isInk(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    // The two tests leave a gap for smoothed edges. A half-tone of blue such as (128, 128, 255) is
    // too red for blue and too light for black, so it counts as neither; full blue has lightness
    // 127 and is not black either.
    auto blue = [](QColor c) { return c.blue() > 180 && c.red() < 100 && c.green() < 100; };
    auto black = [](QColor c) { return c.lightness() < 80 && c.blue() < 100; };
    EXPECT_GT(inkIn(QRect(600, 100, 1000, 150), blue), 20);
    EXPECT_EQ(inkIn(QRect(600, 100, 1000, 150), black), 0);
    EXPECT_GT(inkIn(QRect(250, 500, 600, 50), black), 10);
    EXPECT_EQ(inkIn(QRect(250, 500, 600, 50), blue), 0);
}

TEST_F(PrintoutTest, NotesBelowThePrintableAreaAreLost)
{
    QStringList notes;
    for (int n = 0; n < 50; ++n)
        notes.append(QStringLiteral("note%1").arg(n));
    // The fiftieth note would start 725 + 75 * 49 = 4400 dots down, which is 1056 points and past
    // the foot of an A4 or Letter sheet. So some notes are bound to fall off.
    printTo(pdf_);
    printPage(notes);
    const PdfText pdf = ReadPdf(pdf_);
    EXPECT_EQ(pdf.pages, 1);
    const double dot = 72.0 / 300;
    const double lineHeight = 20;   // 12 pt text with room to spare
    int printed = 0;
    for (int n = 0; n < notes.size(); ++n) {
        const double top = origin().y() + (725 + 75 * n) * dot;
        SCOPED_TRACE(n);
        // A note that ends clearly above the edge must be there and one that starts below it must
        // not. One that straddles the edge is left open, because whether its text survives depends
        // on the exact font height.
        if (top + lineHeight < printableBottom()) {
            EXPECT_EQ(pdf.count(notes[n]), 1);
        } else if (top >= printableBottom()) {
            EXPECT_EQ(pdf.count(notes[n]), 0);
        }
        printed += pdf.count(notes[n]);
    }
    // Guards the loop above: if the printable area were misread as tiny or endless, each note
    // could meet its own check while the page as a whole was wrong.
    EXPECT_GT(printed, 30);
    EXPECT_LT(printed, 50);
}

TEST_F(PrintoutTest, CancelledPrintDialogPrintsNothing)
{
    // One answer serves both print calls below.
    Gui::SetPrintDialogAnswerForTesting(Gui::PrintDialogAnswer::Cancelled());
    printPage({QStringLiteral("x")});
    FillTable({MakeRecord(RecordFields{})});
    Unit1::PrintReminderList();
    // An empty directory shows that neither printout left even a partial file, and the next check
    // that cancelling is not reported as an error.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
    EXPECT_TRUE(Gui::MessageBoxScript::shown().isEmpty());
}

TEST_F(PrintoutTest, RealPrintDialogBelongsToItsFormAndCancelReturnsFalse)
{
    QWidget form;
    form.setObjectName(QStringLiteral("Form3"));
    form.show();
    const ModalFallback fallback;
    QString name;
    QWidget* parent = nullptr;
    // The timer has to be queued before ChoosePrinter, which does not return until the dialog
    // closes; it fires inside the dialog's own event loop. If no dialog is modal by then, name
    // stays empty and parent null, and the checks below fail.
    QTimer::singleShot(0, &form, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            name = dialog->objectName();
            parent = dialog->parentWidget();
            dialog->reject();
        }
    });
    Gui::SetPrintDialogAnswerForTesting(std::nullopt);
    EXPECT_FALSE(Gui::ChoosePrinter(&form, QStringLiteral("Reminder.pdf")));
    EXPECT_EQ(name, QStringLiteral("PrintDialog1"));
    EXPECT_EQ(parent, &form);
}

TEST_F(PrintoutTest, PrinterThatCannotBeginReportsAnError)
{
    // The folder's name holds a character the messages' code page lacks.
    const QString missing = QString::fromStdString(dir_.path().string()) + QStringLiteral("/missing-Ω/out.pdf");
    // The folder is not created, so the job cannot open its file.
    printTo(missing);
    // Guarded turns the exception into a message box and returns false, which is why the test
    // looks at the recorded boxes instead of catching anything.
    EXPECT_FALSE(Gui::Guarded([] { Unit1::PrintReminderList(); }));
    ASSERT_EQ(Gui::MessageBoxScript::shown().size(), 1);
    EXPECT_EQ(Gui::MessageBoxScript::shown()[0].kind, Gui::BoxKind::Error);
    EXPECT_EQ(Gui::MessageBoxScript::shown()[0].text,
              QStringLiteral("Cannot print to the file \"%1\".").arg(QString(missing).replace(u'Ω', u'?')));
    // The printer is free for the next job.
    printTo(pdf_);
    // A second listing through the same printer object shows that the failed start did not leave a
    // job open.
    Unit1::PrintReminderList();
    EXPECT_EQ(ReadPdf(pdf_).pages, 1);
}

// ---- what the print dialog offers ----

// Sets an environment variable for one test.
class ScopedEnv {
public:
    // The old value is read in the initialisers, before the body overwrites it.
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // qgetenv gives an empty array both for an unset variable and for an empty one; had_ tells
        // them apart, so a variable that was not there is removed again instead of being left
        // empty.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // The pointer is kept, not the characters, so the name must outlive the object; the string
    // literals used here do.
    const char* name_;
    QByteArray old_;
    bool had_;
};

TEST_F(PrintoutTest, PrintToFileOffersANamedFileInTheDocumentsFolderAndNamesTheJob)
{
    // A home inside the scratch directory keeps the printouts, which go to the offered names, out
    // of the real user's folders.
    const QString home = QString::fromStdString((dir_.path() / "home").string());
    const ScopedEnv homeEnv("HOME", home.toUtf8());
    // On Linux, Qt finds the documents folder through user-dirs.dirs in the configuration
    // directory. With HOME alone redirected, a setting of the real account could still decide the
    // folder.
    const ScopedEnv configEnv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    FillTable({Listed("Dentist")});

    struct Case { const char* name; bool documentsFolder; std::function<void()> print; QString file; QString title; bool onePage; };
    // The order matters. The first case expects the fallback to the home folder and must run
    // before a later one creates Documents, which then stays for the rest.
    const Case cases[] = {
        {"listing, no documents folder yet", false, [] { Unit1::PrintReminderList(); },
         home + QStringLiteral("/Current reminders.pdf"), QStringLiteral("Quorvel – current reminders"), false},
        {"listing", true, [] { Unit1::PrintReminderList(); },
         home + QStringLiteral("/Documents/Current reminders.pdf"), QStringLiteral("Quorvel – current reminders"), false},
        {"page", true, [this] { printPage({}); },
         home + QStringLiteral("/Documents/Reminder.pdf"), QStringLiteral("Quorvel – Pay the rent"), true},
    };
    std::filesystem::create_directories(home.toStdString());
    Gui::SetPrintDialogAnswerForTesting(std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.documentsFolder)
            std::filesystem::create_directories((home + QStringLiteral("/Documents")).toStdString());
        const ModalFallback fallback;
        // The driver must exist before the print call, since its zero timer fires inside the
        // dialog's event loop. It must also live until the call returns, because the timer works
        // on the driver itself.
        PrintDialogDriver dialog(PrintChoice{});
        c.print();
        ASSERT_TRUE(dialog.answered());
        // The default PrintChoice leaves the file name alone, so the name offered here is also
        // where the PDF is looked for below.
        EXPECT_EQ(dialog.offeredFile, c.file);
        // A one-page printout offers no range beyond its page.
        if (c.onePage)
            EXPECT_EQ(dialog.lastPage, 1);
        else
            EXPECT_GT(dialog.lastPage, 1);
        ASSERT_TRUE(QFile::exists(c.file));
        EXPECT_EQ(PdfInfo(c.file, QStringLiteral("Title")), c.title);
        EXPECT_EQ(PdfInfo(c.file, QStringLiteral("Creator")), QStringLiteral("Quorvel"));
        QFile::remove(c.file);
    }
}

TEST_F(PrintoutTest, CopiesPageRangeAndOrderChosenInTheDialogArePrinted)
{
    std::vector<Common::TReminderRec> records;
    for (int i = 1; i <= 60; ++i)
        records.push_back(Listed("item" + std::to_string(i)));
    FillTable(records);
    printTo(pdf_);
    Unit1::PrintReminderList();
    const QStringList reference = ReadPdf(pdf_).pageTexts();
    // The cases below ask for pages 2 to 3, so the full printout needs at least three.
    ASSERT_GE(reference.size(), 3);
    const int n = int(reference.size());

    struct Case { const char* name; PrintChoice choice; QList<int> pages; };
    // Builds the expected page order. With three pages and two copies, collated gives 1 2 3 1 2 3
    // and not collated 1 1 2 2 3 3: either the outer loop repeats the run or the inner one repeats
    // each page.
    auto all = [n](int times, bool collated) {
        QList<int> pages;
        for (int c = 0; c < (collated ? times : 1); ++c)
            for (int p = 1; p <= n; ++p)
                for (int k = 0; k < (collated ? 1 : times); ++k)
                    pages.append(p);
        return pages;
    };
    const Case cases[] = {
        {"one copy", PrintChoice{}, all(1, true)},
        {"two copies, collated", PrintChoice{}.times(2), all(2, true)},
        {"two copies, not collated", PrintChoice{}.times(2, false), all(2, false)},
        {"pages 2 to 2", PrintChoice{}.range(2, 2), {2}},
        {"pages 2 to 3, two copies", PrintChoice{}.range(2, 3).times(2), {2, 3, 2, 3}},
        {"pages 2 to 3, last page first", PrintChoice{}.range(2, 3).lastPageFirst(), {3, 2}},
    };
    Gui::SetPrintDialogAnswerForTesting(std::nullopt);
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = pdf_ + QString::number(++run);
        const ModalFallback fallback;
        // The case is const and into() changes the object it is called on, so the choice is copied
        // first.
        PrintDialogDriver dialog(PrintChoice(c.choice).into(file));
        Unit1::PrintReminderList();
        ASSERT_TRUE(dialog.answered());
        QStringList expected;
        for (int p : c.pages)
            expected.append(reference[p - 1]);
        // Page numbers start at 1 and the reference list at 0, hence p - 1 above. Comparing whole
        // page texts checks order, repeats and page count at once.
        EXPECT_EQ(ReadPdf(file).pageTexts(), expected);
    }
}

TEST_F(PrintoutTest, RangeWithoutAPageOfThePrintoutSaysSo)
{
    FillTable({Listed("Dentist")});
    Gui::SetPrintDialogAnswerForTesting(std::nullopt);
    const ModalFallback fallback;
    // The dialog accepts a range beyond a one-page listing, as its lastPage above 1 in the earlier
    // test shows. That pages 3 to 4 do not exist is therefore reported by the printing, after the
    // dialog has closed.
    PrintDialogDriver dialog(PrintChoice{}.into(pdf_).range(3, 4));
    EXPECT_FALSE(Gui::Guarded([] { Unit1::PrintReminderList(); }));
    ASSERT_EQ(Gui::MessageBoxScript::shown().size(), 1);
    EXPECT_EQ(Gui::MessageBoxScript::shown()[0].text,
              QStringLiteral("None of the pages chosen is in the printout (pages 1 to 1)."));
    EXPECT_FALSE(QFile::exists(pdf_));
}

// The data file's code page holds a few characters beyond Latin-1; they must print as
// themselves, in the faces the printouts name rather than a fallback.
TEST_F(PrintoutTest, CodePageCharactersPrintAsThemselvesInTheNamedFaces)
{
    // The literals are split because a hex escape swallows each hex digit that follows: "\x80850"
    // would be one oversized character. The same holds for the 4 after \x93 and the c of "cash"
    // after \x91.
    const std::string text = "Rent \x80" "850 \x96 flat \x93" "4B\x94";
    const std::string notes = "By the 5th \x97 not later\r\n\x91" "cash\x92 is fine";
    const QStringList shown = {QStringLiteral("Rent €850 – flat “4B”"), QStringLiteral("By the 5th — not later"),
                               QStringLiteral("‘cash’ is fine")};

    struct Case { const char* name; std::function<void()> print; QString face; };
    const Case cases[] = {
        {"listing", [&] { FillTable({Listed(text).notes(notes)}); Unit1::PrintReminderList(); }, QStringLiteral("LiberationSans")},
        {"page", [&] {
             // The page takes decoded text and a ready list of lines, so the record's bytes are
             // converted and its notes split here. The listing does this itself from the table.
             Unit3::PrintReminderPage(QStringLiteral("01/15/2025"), Gui::FromRecord(text),
                                      Gui::WithLineBreaks(Gui::FromRecord(notes)).split(u'\n'));
         }, QStringLiteral("LiberationSerif")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = pdf_ + QString::fromLatin1(c.name);
        printTo(file);
        c.print();
        const QString printed = TextsOf(LinesOf(ReadPdf(file))).join(u'\n');
        for (const QString& line : shown)
            EXPECT_TRUE(printed.contains(line)) << line.toStdString() << " not in\n" << printed.toStdString();
        const QString fonts = FontsOf(file);
        EXPECT_TRUE(fonts.contains(c.face)) << fonts.toStdString();
        // Finding the named face is not enough: a single glyph borrowed from another font would
        // add that font beside it.
        EXPECT_FALSE(fonts.contains(QLatin1String("DejaVu"))) << fonts.toStdString();
    }
}

// ---- the memo's lines as shown ----

TEST_F(PrintoutTest, MemoLinesFollowTheBoxAsShown)
{
    QPlainTextEdit memo;
    // Width and font decide where lines wrap, so both are set, and the box shown, before any lines
    // are read from it.
    memo.resize(361, 89);
    memo.setFont(Gui::PixelFont(QStringLiteral("MS Sans Serif"), 13));
    memo.setReadOnly(true);
    memo.show();

    struct Case { const char* name; QString notes; QStringList lines; };
    const Case cases[] = {
        {"no notes", QString(), {}},
        {"three lines", QStringLiteral("one\r\ntwo\r\nthree"), {"one", "two", "three"}},
        {"empty last line not counted", QStringLiteral("one\r\ntwo\r\n"), {"one", "two"}},
        {"empty inner line kept", QStringLiteral("one\r\n\r\nthree"), {"one", "", "three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memo.setPlainText(c.notes);
        // An empty box has to give an empty list, not a list holding one empty line.
        EXPECT_EQ(Unit3::MemoDisplayLines(memo), c.lines);
    }

    // A long line wraps at the box's width, between words, and loses nothing.
    QString words;
    for (int i = 0; i < 30; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    // The space after the last word is dropped, or it would stand before the line break and spoil
    // the exact comparison below.
    words = words.trimmed();
    memo.setPlainText(words + QStringLiteral("\r\nend"));
    const QStringList lines = Unit3::MemoDisplayLines(memo);
    ASSERT_GT(lines.size(), 3);
    EXPECT_EQ(lines.last(), QStringLiteral("end"));
    // Joining with nothing in between works because the space at a wrap stays at the end of its
    // line; it is neither dropped nor carried over.
    EXPECT_EQ(lines.mid(0, lines.size() - 1).join(QString()), words);
    const QFontMetrics metrics(memo.font());
    for (const QString& line : lines) {
        // That trailing space may reach past the edge of the box, so it is trimmed before
        // measuring.
        EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), memo.viewport()->width()) << line.toStdString();
        EXPECT_FALSE(line.startsWith(u' ')) << line.toStdString();
    }
}

// ---- the current reminders listing ----

TEST_F(PrintoutTest, ListingSelectsRemindersWhoseNoticeWindowHasOpened)
{
    // Today is 01/15/2025.
    FillTable({
        Listed("due today").start("01/15/2025"),
        Listed("in seven with seven").start("01/22/2025").notice(7),
        Listed("in eight with seven").start("01/23/2025").notice(7),
        Listed("tomorrow").start("01/16/2025"),
        Listed("long overdue").start("3/2/2024"),
        Listed("past its end").start("01/01/2025").end("01/10/2025"),
        Listed("deleted with a bad date").start("").deleted(1),
        Listed("deleted but due").start("01/15/2025").deleted(2),
    });
    printTo(pdf_);
    Unit1::PrintReminderList();
    QStringList texts;
    for (const Line& l : LinesOf(ReadPdf(pdf_)))
        texts.append(l.text);
    // A reminder is listed once its start less its notice days is no later than today: 01/22 less
    // 7 is 01/15 and counts, 01/23 less 7 is 01/16 and does not. A passed end date does not remove
    // it. Deleted values 1 and 2 both do, and a deleted reminder's empty date stops nothing. The
    // order is the table's, not by date, and 3/2/2024 is printed with leading zeros.
    EXPECT_EQ(texts, (QStringList{
                         "Quorvel, vers. 3.0 - Current Reminders Listing",
                         "01/15/2025", "due today",
                         "01/22/2025", "in seven with seven",
                         "03/02/2024", "long overdue",
                         "01/01/2025", "past its end",
                     }));
}

TEST_F(PrintoutTest, ListingIndentsItsLinesAndEveryLineOfTheNotes)
{
    FillTable({Listed("Dentist").notes("Call ahead\r\nbring card")});
    printTo(pdf_);
    Unit1::PrintReminderList();
    const QList<Line> lines = LinesOf(ReadPdf(pdf_));
    // Heading, date, text and two lines of notes; the empty lines leave no words and so do not
    // appear here.
    ASSERT_EQ(lines.size(), 5);
    const double left = origin().x();
    const double ten = lines[0].x - left;   // ten spaces in the printer's font
    // The indent is measured from the heading and serves as the unit below. Were it zero, the
    // checks for two and three times its width would pass without any indent.
    EXPECT_GT(ten, 5);
    EXPECT_EQ(lines[1].text, QStringLiteral("01/15/2025"));
    EXPECT_NEAR(lines[1].x - left, ten, 0.5);
    EXPECT_EQ(lines[2].text, QStringLiteral("Dentist"));
    EXPECT_NEAR(lines[2].x - left, 2 * ten, 0.5);
    EXPECT_EQ(lines[3].text, QStringLiteral("Call ahead"));
    EXPECT_NEAR(lines[3].x - left, 3 * ten, 0.5);
    EXPECT_EQ(lines[4].text, QStringLiteral("bring card"));
    EXPECT_NEAR(lines[4].x - left, 3 * ten, 0.5) << "the notes' second line keeps their indent";
    for (const Line& l : lines)
        EXPECT_GE(l.x - left, ten - 0.5) << "no line outside the margin: " << l.text.toStdString();
    // Heading, empty line, date: the empty line takes one line height.
    const double lineHeight = lines[2].y - lines[1].y;
    EXPECT_NEAR(lines[1].y - lines[0].y, 2 * lineHeight, 0.5);
    EXPECT_NEAR(lines[0].y, origin().y(), 2.0);
}

TEST_F(PrintoutTest, ListingBreaksLongNotesAtTheLineEnd)
{
    std::string notes;
    // The notes hold no spaces, just a hyphen after each chunk, so this covers breaking a line
    // that has no gap between words.
    for (int i = 0; notes.size() < 240; ++i)
        notes += "chunk" + std::to_string(i) + "-";
    FillTable({Listed("Long").notes(notes)});
    printTo(pdf_);
    Unit1::PrintReminderList();
    const QList<Line> lines = LinesOf(ReadPdf(pdf_));
    // Heading, date and text take indexes 0 to 2, so at least five lines means the notes were
    // broken at least once.
    ASSERT_GE(lines.size(), 5);
    QString printed;
    for (qsizetype i = 3; i < lines.size(); ++i)
        printed += lines[i].text;
    // The pieces put together must equal the notes exactly: no character lost at a break and no
    // hyphen added.
    EXPECT_EQ(printed, QString::fromStdString(notes));
    EXPECT_NEAR(lines[4].x, lines[3].x, 0.5) << "a broken line goes on at the notes' indent";
    const double right = origin().x() + Gui::PrintableArea().width();
    const PdfText pdf = ReadPdf(pdf_);
    for (const Word& w : pdf.words)
        EXPECT_LE(w.xMax, right + 0.5) << w.text.toStdString();
}

TEST_F(PrintoutTest, ListingRunsOnToNewPages)
{
    std::vector<Common::TReminderRec> records;
    for (int i = 1; i <= 120; ++i)
        records.push_back(Listed("item" + std::to_string(i)));
    FillTable(records);
    printTo(pdf_);
    Unit1::PrintReminderList();
    const PdfText pdf = ReadPdf(pdf_);
    EXPECT_GT(pdf.pages, 1);
    int lastPage = 1;
    for (int i = 1; i <= 120; ++i) {
        const QString text = QStringLiteral("item%1").arg(i);
        SCOPED_TRACE(text.toStdString());
        // The count goes by whole words, so item1 is not also found in item10 to item19.
        ASSERT_EQ(pdf.count(text), 1);
        const Word* w = pdf.find(text);
        // Items may stay on a page or move on, but not go back; after the loop lastPage must be
        // the final page, so no page follows the last item.
        EXPECT_GE(w->page, lastPage);
        lastPage = w->page;
    }
    EXPECT_EQ(lastPage, pdf.pages);
    for (const Word& w : pdf.words)
        EXPECT_LE(w.yMax, printableBottom() + 0.5) << w.text.toStdString();
    // A page is filled before the next begins, and the next starts at the top. Empty lines
    // leave no words, so allow for two of them at either end.
    const QList<Line> lines = LinesOf(pdf);
    const double lineHeight = lines[3].y - lines[2].y;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].page != lines[i - 1].page) {
            EXPECT_LT(lines[i].y - origin().y(), 2.5 * lineHeight);
            EXPECT_GT(lines[i - 1].y, printableBottom() - 3.5 * lineHeight);
        }
    }
}

TEST_F(PrintoutTest, ListingThatFillsItsLastPageAddsNoBlankPage)
{
    // Learn how many lines a page holds from where a long listing breaks: the text of item i
    // is line 3 + 4 (i - 1) of the printout, counted from 0 with the empty ones.
    std::vector<Common::TReminderRec> items;
    for (int i = 1; i <= 120; ++i)
        items.push_back(Listed("item" + std::to_string(i)));
    FillTable(items);
    printTo(pdf_);
    Unit1::PrintReminderList();
    const QList<Line> learned = LinesOf(ReadPdf(pdf_));
    const double top = learned[0].y;
    // The first date and the text directly under it are neighbouring lines, so their distance is
    // one line height.
    const double lineHeight = learned[2].y - learned[1].y;
    // The first text on page 2 that names an item is wanted, because its number gives its place in
    // the whole printout; dates are all alike here.
    const auto next = std::find_if(learned.begin(), learned.end(),
                                   [](const Line& l) { return l.page == 2 && l.text.startsWith(u"item"); });
    ASSERT_NE(next, learned.end());
    const int item = next->text.mid(4).toInt();
    // The item's line number less its distance from the top of page 2 is the number of the first
    // line there, which equals the lines on page 1. If item16 stood two lines down, that would be
    // 3 + 4 * 15 - 2 = 61.
    const int perPage = 3 + 4 * (item - 1) - int(std::lround((next->y - top) / lineHeight));
    ASSERT_GT(perPage, 10);

    // Two heading lines and four per reminder; line breaks in the last notes make up the rest.
    // The closing empty line needs no sheet of its own.
    for (int total : {perPage, perPage + 1, perPage + 2, 2 * perPage}) {
        SCOPED_TRACE(total);
        // Builds a printout of exactly total lines. For 61, the 59 after the heading make 14
        // reminders and 3 extra lines: 13 plain ones here, then the last with three "x" lines
        // before "end". That gives 2 + 4 * 14 + 3 = 61.
        std::vector<Common::TReminderRec> records((total - 2) / 4 - 1, Listed("item"));
        std::string notes;
        for (int extra = (total - 2) % 4; extra > 0; --extra)
            notes += "x\r\n";
        records.push_back(Listed("last").notes(notes + "end"));
        FillTable(records);
        const QString file = pdf_ + QString::number(total);
        printTo(file);
        Unit1::PrintReminderList();
        const PdfText pdf = ReadPdf(file);
        const int lastWithText = total - 1;
        // Rounds up over the lines down to the last text. With 61 lines to a page, totals of 61
        // and 62 give one page, 63 and 122 give two; 62 is the case where the closing empty line
        // alone would spill over.
        EXPECT_EQ(pdf.pages, (lastWithText + perPage - 1) / perPage);
        ASSERT_NE(pdf.find(QStringLiteral("end")), nullptr);
        EXPECT_EQ(pdf.find(QStringLiteral("end"))->page, pdf.pages);
    }
}

TEST_F(PrintoutTest, ListingOfNothingCurrentIsItsHeading)
{
    FillTable({Listed("next month").start("02/15/2025")});
    printTo(pdf_);
    Unit1::PrintReminderList();
    const QList<Line> lines = LinesOf(ReadPdf(pdf_));
    // The start is a month away and no notice is set, so nothing is current. The listing still
    // prints a page with its heading and raises no error.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].text, QStringLiteral("Quorvel, vers. 3.0 - Current Reminders Listing"));
}

TEST_F(PrintoutTest, UnreadableStartDateStopsTheListingAndKeepsWhatWasWritten)
{
    FillTable({
        Listed("before"),
        Listed("broken").start("13/45/2025"),
        Listed("after"),
    });
    printTo(pdf_);
    EXPECT_FALSE(Gui::Guarded([] { Unit1::PrintReminderList(); }));
    ASSERT_EQ(Gui::MessageBoxScript::shown().size(), 1);
    EXPECT_EQ(Gui::MessageBoxScript::shown()[0].text, QStringLiteral("'13/45/2025' is not a valid date"));
    // The PDF can be read although the listing failed, so the job was finished with what it had
    // and not discarded. The broken reminder's text is missing too: its date is checked before its
    // text is written.
    const PdfText pdf = ReadPdf(pdf_);
    EXPECT_EQ(pdf.count(QStringLiteral("before")), 1);
    EXPECT_EQ(pdf.count(QStringLiteral("broken")), 0);
    EXPECT_EQ(pdf.count(QStringLiteral("after")), 0);
    // An open job would block the next printout.
    EXPECT_FALSE(Gui::ThePrinter().jobOpen());
}

TEST_F(PrintoutTest, ListingKeepsTheFontThePageLeftOnThePrinter)
{
    FillTable({Listed("Dentist")});
    printTo(pdf_);
    Unit1::PrintReminderList();
    // The starting point: on a freshly released printer the listing uses the sans face.
    EXPECT_TRUE(FontsOf(pdf_).contains(QLatin1String("LiberationSans")));
    EXPECT_FALSE(FontsOf(pdf_).contains(QLatin1String("LiberationSerif")));

    const QString page = pdf_ + QStringLiteral(".page");
    printTo(page);
    // The page switches the printer to its serif font and leaves it there. The printer is not
    // released in between, so the listing that follows inherits both the face and the 12-point
    // size.
    printPage({});
    const QString after = pdf_ + QStringLiteral(".after");
    printTo(after);
    Unit1::PrintReminderList();
    const QString fonts = FontsOf(after);
    EXPECT_TRUE(fonts.contains(QLatin1String("LiberationSerif"))) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(QLatin1String("LiberationSans"))) << fonts.toStdString();
    EXPECT_EQ(Gui::ThePrinter().font().pointSize(), 12);
}

} // namespace
