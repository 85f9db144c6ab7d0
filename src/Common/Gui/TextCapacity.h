// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text fields that take no more than their record field holds, counted as the data file
// counts: one byte a character of the code page, two for a line break (CR LF). What does not
// fit is refused as it is typed or pasted, with a hint beside the field, so the form never
// shows more than it stores.

#include <QPlainTextEdit>
#include <QString>

class QLineEdit;

namespace Gui {

// The bytes `text` takes in a record, its line breaks as CR LF.
int StoredLength(const QString& text);

// The longest start of `inserted` that, put between `before` and `after`, keeps the whole
// within `capacity`; cut only between whole characters, never inside a line break.
QString FittingPart(const QString& before, const QString& inserted, const QString& after, int capacity);

// The hint shown beside a field that refused input.
QString CapacityHint(const QString& field, int capacity, bool lineBreaks);

// A one-line field that keeps within `capacity` whatever the user types, pastes or drops.
void KeepWithinCapacity(QLineEdit& field, int capacity);

// The notes field: a plain-text field with a capacity. Loading a text sets it as it is; what
// the user types, pastes, drops or composes is cut to what still fits.
class CapacityTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
    void setCapacity(int capacity) { capacity_ = capacity; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // What of `inserted` fits in place of the selection; shows the hint when not all of it does.
    QString fitting(const QString& inserted);

    int capacity_ = 0;   // 0: no limit
};

} // namespace Gui
