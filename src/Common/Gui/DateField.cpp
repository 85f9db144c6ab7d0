// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/DateField.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace Gui {

QString NumericDateFormat(const QLocale& locale)
{
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    QString out;
    bool skipSeparator = false;   // after a dropped weekday, its separator goes too
    for (qsizetype i = 0; i < shortFormat.size();) {
        const QChar c = shortFormat[i];
        if (c == QLatin1Char('\'')) {   // quoted text stays as it is
            const qsizetype end = shortFormat.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? shortFormat.size() : end + 1;
            out += shortFormat.mid(i, stop - i);
            i = stop;
            skipSeparator = false;
            continue;
        }
        qsizetype run = 1;
        while (i + run < shortFormat.size() && shortFormat[i + run] == c)
            ++run;
        if (c == QLatin1Char('d') && run >= 3) {
            skipSeparator = true;
        } else if (c == QLatin1Char('d')) {
            out += QLatin1String("dd");
            skipSeparator = false;
        } else if (c == QLatin1Char('M')) {
            out += QLatin1String("MM");
            skipSeparator = false;
        } else if (c == QLatin1Char('y')) {
            out += QLatin1String("yyyy");
            skipSeparator = false;
        } else if (!(skipSeparator && !c.isLetter())) {
            out += shortFormat.mid(i, run);
        }
        i += run;
    }
    // A month shown by name in the short format ("d MMM yyyy") leaves spaces; keep them as they are.
    return out.trimmed();
}

namespace {

// A screen reader takes the toolkit's date field for a spin button of value 0: this one is a
// drop-down whose value is the date it shows.
class DateFieldAccessible : public QAccessibleWidget {
public:
    explicit DateFieldAccessible(QWidget* field) : QAccessibleWidget(field, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<const DateField*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* accessibleDateField(const QString& className, QObject* object)
{
    if (className == QLatin1String(DateField::staticMetaObject.className()) && object && object->isWidgetType())
        return new DateFieldAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

DateField::DateField(QWidget* parent) : QDateEdit(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleDateField), true);
    (void)factoryInstalled;
    connect(this, &QDateEdit::dateChanged, this, [this] {
        QAccessibleValueChangeEvent changed(this, text());
        QAccessible::updateAccessibility(&changed);
    });
    setCalendarPopup(true);
    // The widest range the field knows; load() keeps a stored date outside it.
    setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    showFormat(locale().dateFormat(QLocale::LongFormat));
}

void DateField::load(QDate date)
{
    loaded_ = date;
    setDate(date);
    shownForLoaded_ = this->date();
}

QDate DateField::value() const
{
    return date() == shownForLoaded_ ? loaded_ : date();
}

void DateField::showFormat(const QString& format)
{
    if (displayFormat() != format)
        setDisplayFormat(format);
}

void DateField::focusInEvent(QFocusEvent* event)
{
    movedOnByTyping_ = false;
    dayDigits_.clear();
    dayDigitsSection_ = -1;
    cutDay_ = 0;
    // Typed digits go into plain day, month and year sections; a weekday section would refuse them.
    showFormat(NumericDateFormat(locale()));
    QDateEdit::focusInEvent(event);
}

void DateField::focusOutEvent(QFocusEvent* event)
{
    QDateEdit::focusOutEvent(event);
    showFormat(locale().dateFormat(QLocale::LongFormat));
}

void DateField::keyPressEvent(QKeyEvent* event)
{
    // The keys that open a drop-down open the calendar, as on every drop-down; the spin box
    // would take Alt+Down for a step of the selected section.
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    const bool altArrow = held == Qt::AltModifier && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up);
    if (altArrow || (event->key() == Qt::Key_F4 && held == Qt::NoModifier)) {
        openCalendar();
        event->accept();
        return;
    }
    // Left and Right step between the sections, one section at a time. A section that was
    // typed full has already moved on to the next one; Right then just stays there, so typing
    // "15" and "1" alike, each followed by Right, lands in the next section.
    const bool left = event->key() == Qt::Key_Left;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((left || event->key() == Qt::Key_Right) && (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)) {
        const int step = left ? -1 : (movedOnByTyping_ ? 0 : 1);
        const int next = currentSectionIndex() + step;
        if (next >= 0 && next < sectionCount()) {
            setCurrentSectionIndex(next);
            setSelectedSection(currentSection());
        }
        movedOnByTyping_ = false;
        dayDigitsSection_ = -1;
        event->accept();
        return;
    }
    const int before = currentSectionIndex();
    const Section section = currentSection();
    QDateEdit::keyPressEvent(event);
    const bool digit = !event->text().isEmpty() && event->text().front().isDigit();
    movedOnByTyping_ = digit && currentSectionIndex() > before;
    if (!digit) {
        if (section == DaySection) {
            dayDigits_.clear();   // stepped or erased: the day is what the field shows
            cutDay_ = 0;
        }
        dayDigitsSection_ = -1;
        return;
    }
    if (section == DaySection) {
        dayDigits_ = (dayDigitsSection_ == before ? dayDigits_ : QString()) + event->text();
        dayDigitsSection_ = movedOnByTyping_ ? -1 : before;
    }
    keepTypedDay();
}

void DateField::openCalendar()
{
    if (!calendarPopup() || isReadOnly())
        return;
    // The field opens its calendar on a press of its arrow, and has no other way in.
    QStyleOptionComboBox arrowOption;
    arrowOption.initFrom(this);
    arrowOption.editable = true;
    arrowOption.subControls = QStyle::SC_All;
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &arrowOption, QStyle::SC_ComboBoxArrow, this);
    const QPointF at = arrow.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    mousePressEvent(&press);
}

// A day typed before its month or year may not exist yet (29 before February 2028); the field
// then cuts it to the month's end. Once the date allows it, the typed day comes back.
void DateField::keepTypedDay()
{
    const QDate shown = date();
    const int typed = dayDigits_.toInt();
    if (typed > shown.day() && shown.day() == shown.daysInMonth())
        cutDay_ = typed;
    if (cutDay_ == 0)
        return;
    const QDate wanted(shown.year(), shown.month(), cutDay_);
    if (!wanted.isValid())
        return;
    cutDay_ = 0;
    const int section = currentSectionIndex();
    setDate(wanted);
    setCurrentSectionIndex(section);
    setSelectedSection(currentSection());
}

bool DateField::focusNextPrevChild(bool next)
{
    // Tab leaves the field; it does not walk through its sections.
    return QWidget::focusNextPrevChild(next);
}

} // namespace Gui
