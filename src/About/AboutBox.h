// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About box: product name, picture, version, author and support lines. Modeless,
// created once, hidden by OK.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace About {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);   // FormCreate

    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Author;
    QLabel* Label1;
    QPushButton* OKButton;

private:
    void OKButtonClick();
};

extern TAboutBox* AboutBox;

// Creates the box when AboutBoxCreated is clear.
void CreateAboutBox();
// Creates the box if need be, shows it without modality and brings it to the front.
void ShowAboutBox();

} // namespace About
