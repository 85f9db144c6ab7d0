// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plays the user at the real print dialog: picks a printer, sets copies, page range and
// order, and confirms. Records what the dialog offered before anything was changed.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace TestSupport {

inline const QString PrintToFile = QStringLiteral("Print to File (PDF)");

struct PrintChoice {
    QString printer = PrintToFile;   // an entry of the printer list
    QString file;                    // for Print to File; empty keeps what is offered
    int copies = 1;
    bool collate = true;
    bool reverse = false;
    std::optional<std::pair<int, int>> pages;   // from, to

    PrintChoice& to(const QString& p) { printer = p; return *this; }
    PrintChoice& into(const QString& f) { file = f; return *this; }
    PrintChoice& times(int n, bool collated = true) { copies = n; collate = collated; return *this; }
    PrintChoice& range(int from, int to) { pages = std::make_pair(from, to); return *this; }
    PrintChoice& lastPageFirst() { reverse = true; return *this; }
};

class PrintDialogDriver {
public:
    // Answers the next print dialog that opens.
    explicit PrintDialogDriver(PrintChoice choice) : choice_(std::move(choice))
    {
        QTimer::singleShot(0, [this] { answer(); });
    }

    bool answered() const { return answered_; }
    QStringList printers;     // the dialog's printer list
    QString offeredFile;      // the Print to File name it started with
    QString offeredPrinter;   // the printer it started with
    int lastPage = 0;         // the highest page its range accepts

private:
    void answer()
    {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* list = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        auto* copies = dialog->findChild<QSpinBox*>(QStringLiteral("copies"));
        auto* collate = dialog->findChild<QCheckBox*>(QStringLiteral("collate"));
        auto* reverse = dialog->findChild<QCheckBox*>(QStringLiteral("reverse"));
        auto* range = dialog->findChild<QRadioButton*>(QStringLiteral("printRange"));
        auto* from = dialog->findChild<QSpinBox*>(QStringLiteral("from"));
        auto* to = dialog->findChild<QSpinBox*>(QStringLiteral("to"));
        if (!list || !file || !copies || !collate || !reverse || !range || !from || !to) {
            ADD_FAILURE() << "the print dialog lacks a control the test drives";
            dialog->reject();
            return;
        }
        for (int i = 0; i < list->count(); ++i)
            if (!list->itemText(i).isEmpty())
                printers.append(list->itemText(i));
        offeredPrinter = list->currentText();
        offeredFile = file->text();
        lastPage = to->maximum();

        const int index = list->findText(choice_.printer);
        if (index < 0) {
            ADD_FAILURE() << "no printer " << choice_.printer.toStdString() << " in the dialog";
            dialog->reject();
            return;
        }
        list->setCurrentIndex(index);
        if (!choice_.file.isEmpty())
            file->setText(choice_.file);
        copies->setValue(choice_.copies);
        collate->setChecked(choice_.collate);
        reverse->setChecked(choice_.reverse);
        if (choice_.pages) {
            range->setChecked(true);
            from->setValue(choice_.pages->first);
            to->setValue(choice_.pages->second);
        }
        answered_ = true;
        dialog->accept();
    }

    PrintChoice choice_;
    bool answered_ = false;
};

} // namespace TestSupport
