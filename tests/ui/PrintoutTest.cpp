// The two printouts, printed to PDF and read back with poppler: texts, positions, fonts.

#include "UiTestSupport.h"

#include "Common/Errors.h"
#include "Common/Gui/Application.h"
#include "Common/Gui/ErrorGuard.h"
#include "Common/Gui/Printer.h"
#include "Unit1/ListingPrint.h"
#include "Unit3/ReminderPage.h"
#include "VInfoF/VersionInfo.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QXmlStreamReader>

#include <filesystem>
#include <map>

using namespace TestSupport;

namespace {

struct Word {
    QString text;
    double x = 0, y = 0, xMax = 0, yMax = 0;   // points from the page's top-left
    int page = 0;                              // from 1
};

struct PdfText {
    int pages = 0;
    QList<Word> words;

    const Word* find(const QString& text) const
    {
        for (const Word& w : words)
            if (w.text == text)
                return &w;
        return nullptr;
    }
    int count(const QString& text) const
    {
        return int(std::count_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; }));
    }
};

// One printed line: its words in order and where the first one starts.
struct Line {
    int page;
    double x, y;
    QString text;   // words joined by one space
};

QByteArray run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

PdfText readPdf(const QString& file)
{
    PdfText pdf;
    QXmlStreamReader xml(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"page") {
            ++pdf.pages;
        } else if (xml.name() == u"word") {
            const auto attr = xml.attributes();
            Word w;
            w.x = attr.value(QLatin1String("xMin")).toDouble();
            w.y = attr.value(QLatin1String("yMin")).toDouble();
            w.xMax = attr.value(QLatin1String("xMax")).toDouble();
            w.yMax = attr.value(QLatin1String("yMax")).toDouble();
            w.page = pdf.pages;
            w.text = xml.readElementText();
            pdf.words.append(w);
        }
    }
    return pdf;
}

QList<Line> linesOf(const PdfText& pdf)
{
    QList<Line> lines;
    for (const Word& w : pdf.words) {
        if (!lines.isEmpty() && lines.last().page == w.page && std::abs(lines.last().y - w.y) < 1.0) {
            lines.last().text += u' ' + w.text;
            continue;
        }
        lines.append({w.page, w.x, w.y, w.text});
    }
    return lines;
}

QString fontsOf(const QString& file)
{
    return QString::fromLatin1(run(QStringLiteral("pdffonts"), {file}));
}

// A reminder for the listing, built up from its text.
struct Listed {
    explicit Listed(std::string text) { record.text = std::move(text); }
    Listed& start(std::string d) { record.start = std::move(d); return *this; }
    Listed& end(std::string d) { record.end = std::move(d); return *this; }
    Listed& notice(std::int32_t days) { record.noticeDays = days; return *this; }
    Listed& notes(std::string n) { record.notes = std::move(n); return *this; }
    Listed& deleted(std::uint8_t d) { record.deleted = d; return *this; }
    operator Common::TReminderRec() const { return MakeRecord(record); }
    RecordFields record;
};

class PrintoutTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        Gui::ReleasePrinter();
        VInfoF::VerMajor = QStringLiteral("3");
        VInfoF::VerMinor = QStringLiteral("0");
        pdf_ = QString::fromStdString((dir_.path() / "printout.pdf").string());
    }
    void TearDown() override
    {
        Gui::ReleasePrinter();
        UiTest::TearDown();
    }

    void printTo(const QString& file, int dpi = 300)
    {
        Gui::SetPrintDialogAnswerForTesting(Gui::PrintDialogAnswer::ToPdf(file, dpi));
    }

    // The printable area's top-left corner on the page, in points.
    QPointF origin() const
    {
        return Gui::ThePrinter().device().pageLayout().paintRect(QPageLayout::Point).topLeft();
    }
    double printableBottom() const
    {
        return Gui::ThePrinter().device().pageLayout().paintRect(QPageLayout::Point).bottom();
    }

    void printPage(const QStringList& notes)
    {
        Unit3::PrintReminderPage(QStringLiteral("01/15/2025"), QStringLiteral("Pay the rent"), notes);
    }

    QString pdf_;
};

// ---- the current-reminder page ----

TEST_F(PrintoutTest, PageItemsSitAtTheirDevicePositionsAtEachResolution)
{
    for (int dpi : {300, 600}) {
        SCOPED_TRACE(dpi);
        const QString file = pdf_ + QString::number(dpi);
        printTo(file, dpi);
        printPage({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
        const PdfText pdf = readPdf(file);
        ASSERT_EQ(pdf.pages, 1);

        // In printing order: where each line's text starts, in dots.
        const QPoint items[] = {{600, 100}, {850, 325}, {250, 500}, {250, 575},
                                {250, 650}, {300, 725}, {300, 800}, {300, 875}};
        const QList<Line> lines = linesOf(pdf);
        ASSERT_EQ(lines.size(), qsizetype(std::size(items)));
        const double dot = 72.0 / dpi;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i].text.toStdString());
            EXPECT_NEAR(lines[i].x, origin().x() + items[i].x() * dot, 1.0);
            EXPECT_NEAR(lines[i].y, origin().y() + items[i].y() * dot, 2.0);
        }
    }
}

TEST_F(PrintoutTest, PageCarriesItsTextsInTheirFonts)
{
    printTo(pdf_);
    printPage({QStringLiteral("Bring the receipt")});
    const QList<Line> lines = linesOf(readPdf(pdf_));
    QStringList texts;
    for (const Line& l : lines)
        texts.append(l.text);
    EXPECT_EQ(texts, (QStringList{"Current Reminder", "from Quorvel, by Brannic", "Reminder date: 01/15/2025",
                                  "Reminder text: Pay the rent", "Reminder notes:", "Bring the receipt"}));

    const QString fonts = fontsOf(pdf_);
    EXPECT_TRUE(fonts.contains(QLatin1String("Z003"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QLatin1String("LiberationSerif"))) << fonts.toStdString();

    // The title is blue, the date line black.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf_, pdf_});
    const QImage image(pdf_ + QStringLiteral(".png"));
    ASSERT_FALSE(image.isNull());
    const double scale = 50.0 / 300.0;
    auto inkIn = [&](QRect dots, auto isInk) {
        const QRect r(int((origin().x() * 300 / 72 + dots.x()) * scale), int((origin().y() * 300 / 72 + dots.y()) * scale),
                      int(dots.width() * scale), int(dots.height() * scale));
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += isInk(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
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
    printTo(pdf_);
    printPage(notes);
    const PdfText pdf = readPdf(pdf_);
    EXPECT_EQ(pdf.pages, 1);
    const double dot = 72.0 / 300;
    const double lineHeight = 20;   // 12 pt text with room to spare
    int printed = 0;
    for (int n = 0; n < notes.size(); ++n) {
        const double top = origin().y() + (725 + 75 * n) * dot;
        SCOPED_TRACE(n);
        if (top + lineHeight < printableBottom()) {
            EXPECT_EQ(pdf.count(notes[n]), 1);
        } else if (top >= printableBottom()) {
            EXPECT_EQ(pdf.count(notes[n]), 0);
        }
        printed += pdf.count(notes[n]);
    }
    EXPECT_GT(printed, 30);
    EXPECT_LT(printed, 50);
}

TEST_F(PrintoutTest, CancelledPrintDialogPrintsNothing)
{
    Gui::SetPrintDialogAnswerForTesting(Gui::PrintDialogAnswer::Cancelled());
    printPage({QStringLiteral("x")});
    FillTable({MakeRecord(RecordFields{})});
    Unit1::PrintReminderList();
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
    QTimer::singleShot(0, &form, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            name = dialog->objectName();
            parent = dialog->parentWidget();
            dialog->reject();
        }
    });
    Gui::SetPrintDialogAnswerForTesting(std::nullopt);
    EXPECT_FALSE(Gui::ChoosePrinter(&form));
    EXPECT_EQ(name, QStringLiteral("PrintDialog1"));
    EXPECT_EQ(parent, &form);
}

TEST_F(PrintoutTest, PrinterThatCannotBeginReportsAnError)
{
    printTo(QString::fromStdString((dir_.path() / "missing" / "out.pdf").string()));
    EXPECT_FALSE(Gui::Guarded([] { Unit1::PrintReminderList(); }));
    ASSERT_EQ(Gui::MessageBoxScript::shown().size(), 1);
    EXPECT_EQ(Gui::MessageBoxScript::shown()[0].kind, Gui::BoxKind::Error);
    EXPECT_TRUE(Gui::MessageBoxScript::shown()[0].text.startsWith(QLatin1String("Cannot print to the file")));
    // The printer is free for the next job.
    printTo(pdf_);
    Unit1::PrintReminderList();
    EXPECT_EQ(readPdf(pdf_).pages, 1);
}

// ---- the memo's lines as shown ----

TEST_F(PrintoutTest, MemoLinesFollowTheBoxAsShown)
{
    QPlainTextEdit memo;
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
        EXPECT_EQ(Unit3::MemoDisplayLines(memo), c.lines);
    }

    // A long line wraps at the box's width, between words, and loses nothing.
    QString words;
    for (int i = 0; i < 30; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    words = words.trimmed();
    memo.setPlainText(words + QStringLiteral("\r\nend"));
    const QStringList lines = Unit3::MemoDisplayLines(memo);
    ASSERT_GT(lines.size(), 3);
    EXPECT_EQ(lines.last(), QStringLiteral("end"));
    EXPECT_EQ(lines.mid(0, lines.size() - 1).join(QString()), words);
    const QFontMetrics metrics(memo.font());
    for (const QString& line : lines) {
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
    for (const Line& l : linesOf(readPdf(pdf_)))
        texts.append(l.text);
    EXPECT_EQ(texts, (QStringList{
                         "Quorvel, vers. 3.0 - Current Reminders Listing",
                         "01/15/2025", "due today",
                         "01/22/2025", "in seven with seven",
                         "03/02/2024", "long overdue",
                         "01/01/2025", "past its end",
                     }));
}

TEST_F(PrintoutTest, ListingIndentsItsLinesAndNotesContinueAtTheLeftEdge)
{
    FillTable({Listed("Dentist").notes("Call ahead\r\nbring card")});
    printTo(pdf_);
    Unit1::PrintReminderList();
    const QList<Line> lines = linesOf(readPdf(pdf_));
    ASSERT_EQ(lines.size(), 5);
    const double left = origin().x();
    const double ten = lines[0].x - left;   // ten spaces in the printer's font
    EXPECT_GT(ten, 5);
    EXPECT_EQ(lines[1].text, QStringLiteral("01/15/2025"));
    EXPECT_NEAR(lines[1].x - left, ten, 0.5);
    EXPECT_EQ(lines[2].text, QStringLiteral("Dentist"));
    EXPECT_NEAR(lines[2].x - left, 2 * ten, 0.5);
    EXPECT_EQ(lines[3].text, QStringLiteral("Call ahead"));
    EXPECT_NEAR(lines[3].x - left, 3 * ten, 0.5);
    EXPECT_EQ(lines[4].text, QStringLiteral("bring card"));
    EXPECT_NEAR(lines[4].x, left, 0.5);
    // Heading, empty line, date: the empty line takes one line height.
    const double lineHeight = lines[2].y - lines[1].y;
    EXPECT_NEAR(lines[1].y - lines[0].y, 2 * lineHeight, 0.5);
    EXPECT_NEAR(lines[0].y, origin().y(), 2.0);
}

TEST_F(PrintoutTest, ListingBreaksLongNotesAtTheLineEnd)
{
    std::string notes;
    for (int i = 0; notes.size() < 240; ++i)
        notes += "chunk" + std::to_string(i) + "-";
    FillTable({Listed("Long").notes(notes)});
    printTo(pdf_, 600);   // at 600 dpi the 8 pt text fills more than a line
    Unit1::PrintReminderList();
    const QList<Line> lines = linesOf(readPdf(pdf_));
    ASSERT_GE(lines.size(), 5);
    QString printed;
    for (qsizetype i = 3; i < lines.size(); ++i)
        printed += lines[i].text;
    EXPECT_EQ(printed, QString::fromStdString(notes));
    EXPECT_NEAR(lines[4].x, origin().x(), 0.5);
    const double right = origin().x() + Gui::ThePrinter().device().pageLayout().paintRect(QPageLayout::Point).width();
    const PdfText pdf = readPdf(pdf_);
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
    const PdfText pdf = readPdf(pdf_);
    EXPECT_GT(pdf.pages, 1);
    int lastPage = 1;
    for (int i = 1; i <= 120; ++i) {
        const QString text = QStringLiteral("item%1").arg(i);
        SCOPED_TRACE(text.toStdString());
        ASSERT_EQ(pdf.count(text), 1);
        const Word* w = pdf.find(text);
        EXPECT_GE(w->page, lastPage);
        lastPage = w->page;
    }
    EXPECT_EQ(lastPage, pdf.pages);
    for (const Word& w : pdf.words)
        EXPECT_LE(w.yMax, printableBottom() + 0.5) << w.text.toStdString();
    // A page is filled before the next begins, and the next starts at the top. Empty lines
    // leave no words, so allow for two of them at either end.
    const QList<Line> lines = linesOf(pdf);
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
    // Learn how many lines a page holds in the printer's font.
    FillTable({});
    printTo(pdf_);
    Unit1::PrintReminderList();
    const QFontMetrics metrics(Gui::ThePrinter().font(), &Gui::ThePrinter().device());
    const int perPage = Gui::ThePrinter().device().height() / metrics.lineSpacing();
    ASSERT_GT(perPage, 10);

    // Two heading lines and four per reminder; line breaks in the last notes make up the rest.
    // The closing empty line needs no sheet of its own.
    for (int total : {perPage, perPage + 1, perPage + 2, 2 * perPage}) {
        SCOPED_TRACE(total);
        std::vector<Common::TReminderRec> records((total - 2) / 4 - 1, Listed("item"));
        std::string notes;
        for (int extra = (total - 2) % 4; extra > 0; --extra)
            notes += "x\r\n";
        records.push_back(Listed("last").notes(notes + "end"));
        FillTable(records);
        const QString file = pdf_ + QString::number(total);
        printTo(file);
        Unit1::PrintReminderList();
        const PdfText pdf = readPdf(file);
        const int lastWithText = total - 1;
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
    const QList<Line> lines = linesOf(readPdf(pdf_));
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
    const PdfText pdf = readPdf(pdf_);
    EXPECT_EQ(pdf.count(QStringLiteral("before")), 1);
    EXPECT_EQ(pdf.count(QStringLiteral("broken")), 0);
    EXPECT_EQ(pdf.count(QStringLiteral("after")), 0);
    EXPECT_FALSE(Gui::ThePrinter().jobOpen());
}

TEST_F(PrintoutTest, ListingKeepsTheFontThePageLeftOnThePrinter)
{
    FillTable({Listed("Dentist")});
    printTo(pdf_);
    Unit1::PrintReminderList();
    EXPECT_TRUE(fontsOf(pdf_).contains(QLatin1String("LiberationSans")));
    EXPECT_FALSE(fontsOf(pdf_).contains(QLatin1String("LiberationSerif")));

    const QString page = pdf_ + QStringLiteral(".page");
    printTo(page);
    printPage({});
    const QString after = pdf_ + QStringLiteral(".after");
    printTo(after);
    Unit1::PrintReminderList();
    const QString fonts = fontsOf(after);
    EXPECT_TRUE(fonts.contains(QLatin1String("LiberationSerif"))) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(QLatin1String("LiberationSans"))) << fonts.toStdString();
    EXPECT_EQ(Gui::ThePrinter().font().pointSize(), 12);
}

} // namespace
