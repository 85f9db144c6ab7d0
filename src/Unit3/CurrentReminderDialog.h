// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The current-reminder dialog: shows one due reminder and asks what to do with it. Each
// button leaves its choice in Common::CurResult and closes the dialog; the check run acts on it.

#include <QDialog>
#include <QMargins>

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace Unit3 {

class TForm3 : public QDialog {
    Q_OBJECT

public:
    explicit TForm3(QWidget* parent = nullptr);

    // Controls in declaration order.
    QLabel* Label2;
    QLineEdit* Edit1;
    QLabel* Label3;
    QLineEdit* Edit2;
    QLabel* Label4;
    QLabel* Label5;
    QPlainTextEdit* Memo1;
    QPushButton* btnAck;
    QPushButton* btnPrint;
    QPushButton* btnEdit;
    QPushButton* btnIgn;
    QPushButton* btnStop;
    QLabel* Label1;
    QLineEdit* Edit3;

    void btnAckClick();
    void btnPrintClick();
    void btnEditClick();
    void btnIgnClick();
    void btnStopClick();
    // Fills every field from CurRec, DueDate and NextDate; runs at each showing.
    void FormActivate();

    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    // A button's course: its choice into CurResult, then its action, then the showing ends.
    void answer(std::uint8_t result, const std::function<void()>& action = {});
    // Ends the showing after a button has left its choice in CurResult.
    void finish();
    void fitScreen();

    QWidget* face_;
    QMargins fittedFrame_;   // the frame the last fitting allowed for
};

// Created once, on first need, and kept until the program ends.
extern TForm3* Form3;
// Creates Form3 unless it exists.
void CreateForm3();

// Prints the page for the reminder as the dialog shows it.
void PrintCurrentReminder();

} // namespace Unit3
