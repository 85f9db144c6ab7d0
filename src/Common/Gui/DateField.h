// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The forms' date field: the locale's long format while it only shows a date, a numeric one
// without the weekday while it has the focus, so what is typed is the date that is kept.

#include <QDate>
#include <QDateEdit>
#include <QString>

namespace Gui {

// The locale's short date format with day, month and four-digit year as numbers and no weekday.
QString NumericDateFormat(const QLocale& locale);

class DateField : public QDateEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    // Shows the date (clamped into what the field can show) and remembers it exactly.
    void load(QDate date);
    // What the field holds: the loaded date as it was, unless the user changed the field.
    QDate value() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void showFormat(const QString& format);
    void openCalendar();
    QDate loaded_;
    QDate shownForLoaded_;
    void keepTypedDay();

    bool movedOnByTyping_ = false;
    QString dayDigits_;          // digits typed into the day section since the focus came
    int dayDigitsSection_ = -1;  // the day section while more digits may follow
    int cutDay_ = 0;             // a typed day the month in the field did not have
};

} // namespace Gui
