// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/TextCapacity.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QToolTip>

#include <memory>

namespace Gui {
namespace {

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator
        || c == QChar::LineSeparator;
}

void showHint(QWidget& field, const QRect& at, const QString& text)
{
    QToolTip::showText(field.mapToGlobal(at.bottomLeft()), text, &field);
    // A screen reader hears it too, not only a sighted user.
    QAccessibleEvent announce(&field, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
}

} // namespace

int StoredLength(const QString& text)
{
    // The record holds the composed form: a letter typed as base and accent is one byte.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    int length = 0;
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar c = composed[i];
        if (c == QLatin1Char('\r') && i + 1 < composed.size() && composed[i + 1] == QLatin1Char('\n'))
            continue;   // CR LF is the one break of two bytes, counted at its LF
        if (c.isLowSurrogate())
            continue;   // one character, whatever the code page makes of it
        length += isLineBreak(c) ? 2 : 1;
    }
    return length;
}

QString FittingPart(const QString& before, const QString& inserted, const QString& after, int capacity)
{
    if (StoredLength(before + inserted + after) <= capacity)
        return inserted;
    // Cut at the boundaries of whole characters as the user sees them (a letter with its
    // accents, a surrogate pair, CR LF), the longest start that fits.
    QTextBoundaryFinder bounds(QTextBoundaryFinder::Grapheme, inserted);
    qsizetype fits = 0;
    for (qsizetype at = bounds.toNextBoundary(); at > 0; at = bounds.toNextBoundary()) {
        if (StoredLength(before + inserted.left(at) + after) > capacity)
            break;
        fits = at;
    }
    return inserted.left(fits);
}

QString CapacityHint(const QString& field, int capacity, bool lineBreaks)
{
    return QStringLiteral("%1 holds at most %2 characters%3; what did not fit was not added.")
        .arg(field)
        .arg(capacity)
        .arg(lineBreaks ? QStringLiteral(" (a line break counts as two)") : QString());
}

void KeepWithinCapacity(QLineEdit& field, int capacity)
{
    // The text before each change: what the user added is the part between what stayed in
    // front and what stayed behind.
    auto previous = std::make_shared<QString>(field.text());
    QObject::connect(&field, &QLineEdit::textChanged, &field, [&field, capacity, previous](const QString& text) {
        if (StoredLength(text) <= capacity) {
            *previous = text;
            return;
        }
        qsizetype front = 0;
        while (front < previous->size() && front < text.size() && (*previous)[front] == text[front])
            ++front;
        qsizetype back = 0;
        while (back < previous->size() - front && back < text.size() - front
               && (*previous)[previous->size() - 1 - back] == text[text.size() - 1 - back])
            ++back;
        const QString kept = FittingPart(text.left(front), text.mid(front, text.size() - front - back),
                                         text.right(back), capacity);
        field.setText(text.left(front) + kept + text.right(back));   // back within: updates previous
        field.setCursorPosition(int(front + kept.size()));
        showHint(field, field.inputMethodQuery(Qt::ImCursorRectangle).toRect(), CapacityHint(field.accessibleName(), capacity, false));
    });
}

QString CapacityTextEdit::fitting(const QString& inserted)
{
    if (capacity_ == 0)
        return inserted;
    const QString text = toPlainText();
    const QTextCursor cursor = textCursor();
    const QString kept = FittingPart(text.left(cursor.selectionStart()), inserted, text.mid(cursor.selectionEnd()),
                                     capacity_);
    if (kept.size() < inserted.size())
        showHint(*this, cursorRect(), CapacityHint(accessibleName(), capacity_, true));
    return kept;
}

void CapacityTextEdit::keyPressEvent(QKeyEvent* event)
{
    const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString typed = lineBreak ? QStringLiteral("\n") : event->text();
    // Only what would go into the text; shortcuts (Ctrl+V pastes through insertFromMimeData)
    // and control keys pass.
    const bool inserts = !isReadOnly() && !typed.isEmpty() && (lineBreak || typed.front().isPrint())
        && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (inserts && fitting(typed).isEmpty()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CapacityTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString kept = event->commitString().isEmpty() ? QString() : fitting(event->commitString());
    if (kept.size() == event->commitString().size()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
}

void CapacityTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (capacity_ == 0 || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    textCursor().insertText(fitting(source->text()));
    ensureCursorVisible();
}

} // namespace Gui
