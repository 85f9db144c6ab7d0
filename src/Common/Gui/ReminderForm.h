// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controls the add, edit and delete forms share, built from each form's design table.

#include "Common/Gui/Controls.h"

#include <QDialog>
#include <QRect>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace Gui {

class DateField;

struct ReminderFormDesign {
    const char* objectName;
    const char* title;
    const char* titleLabel;        // Label2's text
    QRect geometry;                // outer window, or the client area when fixedBorder
    bool fixedBorder;
    bool editable;                 // true: the action button is the default one and the form
                                   // carries the day panel; false: every data control disabled
                                   // and no default button (the delete form)
    Place label1, label2, label3, label4, label5, label6, label7, label8, label9;
    std::optional<Place> lblRecNo;
    Place txtReminderText, startDate, endDate, cmbReminderType, cmbFrequency;
    Place txtFreqInt, txtNoticeDays, txtNotes;
    const char* actionName;
    const char* actionText;
    Place action;
    const char* cancelText;
    Place cancel;
    std::array<const char*, 10> tabOrder;   // the form's own controls by name
};

class ReminderForm : public QDialog {
    Q_OBJECT
public:
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* lblRecNo = nullptr;    // the edit form only
    QLineEdit* txtReminderText;
    DateField* StartDate;
    DateField* EndDate;
    QComboBox* cmbReminderType;
    QComboBox* cmbFrequency;
    QLineEdit* txtFreqInt;
    QLineEdit* txtNoticeDays;
    QPlainTextEdit* txtNotes;
    QPushButton* btnCancel;

    // The texts the last load put into txtReminderText and txtNotes, as the fields give them
    // back: a text the user left alone keeps its stored bytes exactly.
    QString loadedText;
    QString loadedNotes;

    // What the controls lie on, day boxes included; it scrolls inside the form.
    QWidget* face() const { return face_; }

    // btnAddRec, btnSaveRec or btnDelRec.
    QPushButton* actionButton() const { return action_; }
    // The add and edit forms carry the day boxes; the read-only delete form does not.
    bool hasDayPanel() const { return editable_; }

    // Label7 and txtFreqInt are shown exactly for the "every n" frequencies.
    void applyIntervalRule();

    // Moves and sizes the outer window, frame included; left and width stay.
    void setOuterTopAndHeight(int top, int height);

protected:
    // actionClick and cancelClick are the form's handlers of its two buttons.
    ReminderForm(const ReminderFormDesign& design, const std::function<void()>& actionClick,
                 const std::function<void()>& cancelClick);

    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void txtFreqIntExit();
    void applyOuterGeometry();

    QWidget* face_;
    QPushButton* action_;
    bool editable_;
    bool fixedBorder_;
    QRect outer_;
    bool outerKnown_ = false;   // outer_ holds the outer height, not the fixed border's client height
    QMargins appliedFrame_;
};

} // namespace Gui
