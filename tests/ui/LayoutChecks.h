// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a user would see as a broken layout: a caption cut short, or a caption or control
// drawn over another one.

#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace TestSupport {

// The part of a label its text takes up; the rest of a wide label is blank.
inline QRect inkOf(const QWidget* w)
{
    const auto* label = qobject_cast<const QLabel*>(w);
    if (!label || label->sizeHint().width() >= w->width())
        return w->geometry();
    QRect r = w->geometry();
    const int ink = label->sizeHint().width();
    if (label->alignment() & Qt::AlignRight)
        r.setLeft(r.right() + 1 - ink);
    else
        r.setWidth(ink);
    return r;
}

// One line per fault among the form's visible controls, empty when the layout is sound. The
// controls lie on the form's scrolling face.
inline QStringList CrowdedControls(const QWidget& form)
{
    const auto* face = form.findChild<QWidget*>(QStringLiteral("Face"));
    QList<QWidget*> shown;
    for (QWidget* w : (face ? face : &form)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden())
            shown << w;
    QStringList faults;
    for (QWidget* w : shown)
        if (auto* label = qobject_cast<QLabel*>(w); label && label->sizeHint().width() > label->width())
            faults << label->objectName() + " is cut: \"" + label->text() + "\"";
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            if (inkOf(shown[i]).intersects(inkOf(shown[j])))
                faults << shown[i]->objectName() + " overlaps " + shown[j]->objectName();
    return faults;
}

} // namespace TestSupport
