// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printed PDFs read back with poppler: every word with its box and page, grouped into lines.

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

// Printed texts in failure messages as text, not as a list of 16-bit units.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace TestSupport {

struct Word {
    QString text;
    double x = 0, y = 0, xMax = 0, yMax = 0;   // points from the page's top-left
    int page = 0;                              // from 1
};

struct PdfText {
    int pages = 0;
    double pageWidth = 0, pageHeight = 0;   // of the first page, points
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
    // Each page's words joined by one space, from page 1.
    QStringList pageTexts() const
    {
        QStringList texts(pages);
        for (const Word& w : words)
            texts[w.page - 1] += (texts[w.page - 1].isEmpty() ? QString() : QStringLiteral(" ")) + w.text;
        return texts;
    }
};

// One printed line: its words in order and where the first one starts.
struct Line {
    int page;
    double x, y;
    QString text;   // words joined by one space
};

inline QByteArray RunTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

inline PdfText ReadPdf(const QString& file)
{
    PdfText pdf;
    QXmlStreamReader xml(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attr = xml.attributes();
        if (xml.name() == u"page") {
            if (++pdf.pages == 1) {
                pdf.pageWidth = attr.value(QLatin1String("width")).toDouble();
                pdf.pageHeight = attr.value(QLatin1String("height")).toDouble();
            }
        } else if (xml.name() == u"word") {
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

inline QList<Line> LinesOf(const PdfText& pdf)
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

inline QStringList TextsOf(const QList<Line>& lines)
{
    QStringList texts;
    for (const Line& l : lines)
        texts.append(l.text);
    return texts;
}

inline QString FontsOf(const QString& file)
{
    return QString::fromLatin1(RunTool(QStringLiteral("pdffonts"), {file}));
}

// A document property as pdfinfo shows it ("Title", "Creator").
inline QString PdfInfo(const QString& file, const QString& key)
{
    const QStringList lines = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {file})).split(u'\n');
    for (const QString& line : lines)
        if (line.startsWith(key + u':'))
            return line.mid(key.size() + 1).trimmed();
    return QString();
}

} // namespace TestSupport
