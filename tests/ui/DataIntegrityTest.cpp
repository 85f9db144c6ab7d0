// SPDX-License-Identifier: GPL-3.0-or-later
// What the user typed reaches the data file exactly, and what the file holds comes back
// exactly: the version of new records and the code page of their texts, read off the bytes.

#include "MainWindowTestSupport.h"
#include "ScriptedUser.h"

#include "Common/DataVersion.h"
#include "Common/Gui/RecordText.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

using namespace TestSupport;
using Common::TReminderRec;

namespace {

class DataIntegrityTest : public MainWindowTestBase {
protected:
    // Plays closing and starting the program again, so what the new window shows has to come from
    // the file. The old window goes first, then the forms. References to the earlier window dangle
    // after this call; use the returned one.
    Unit1::TfrmGrid& restart()
    {
        window_.reset();
        DropForms();
        return CreateAndShow();
    }
    static QList<Gui::ShownBox> boxes() { return Gui::MessageBoxScript::shown(); }
};

// The texts are captured by value, so the step does not depend on the caller's strings. Fields not
// set here keep what the form opened with.
Step typeAndAdd(const QString& text, const QString& notes)
{
    return [=](QDialog& form) {
        Unit5::FormAdd->txtReminderText->setText(text);
        Unit5::FormAdd->txtNotes->setPlainText(notes);
        press("btnAddRec")(form);
    };
}

} // namespace

TEST_F(DataIntegrityTest, NewReminderGetsTheProgramsVersionAfterAFailedStartUp)
{
    // A cut-short last record stops the start-up before it learns the version.
    WriteFile(Common::DataFileName, RecordBytes({MakeRecord({.text = "Kept"})}) + "cut");
    Unit1::TfrmGrid& w = CreateAndShow();
    // The precondition of the test: with the version still 0, a new record that simply took it
    // over would be stored with 0 and not 3.
    ASSERT_EQ(Common::DataVersion, 0);
    Gui::MessageBoxScript::clear();

    ScriptedUser user({typeAndAdd(QStringLiteral("Added"), QString())});
    w.btnAddRem->click();

    const auto saved = ReadDataFile();
    // The whole record before the cut one is kept, and the new one follows it.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].ReminderText.view(), "Added");
    EXPECT_EQ(saved[1].RecVersion, 3);
    // And the next normal start accepts the file.
    Gui::MessageBoxScript::clear();
    restart();
    EXPECT_EQ(Common::DataVersion, 3);
    EXPECT_EQ(Common::RecCount, 2);
    // A normal start shows no message, so the text of a box that did appear is reported as a
    // failure.
    for (const Gui::ShownBox& box : boxes())
        ADD_FAILURE() << box.text.toStdString();
}

TEST_F(DataIntegrityTest, TypedTextIsStoredInTheCodePageAndShownTheSameAfterARestart)
{
    // The characters are chosen from those that Windows code page 1252 holds in one byte but that
    // take two or three bytes in UTF-8, so a text stored in the wrong encoding would differ at
    // once.
    const QString text = QStringLiteral("Pay €50 – “now” to Zoë");
    const QString notes = QStringLiteral("Café — naïve…\n‘ß’ ± ™");
    Unit1::TfrmGrid& w = CreateAndShow();
    {
        // The inner block ends this user before the second one below is set up.
        ScriptedUser user({typeAndAdd(text, notes)});
        w.btnAddRem->click();
    }
    EXPECT_TRUE(boxes().isEmpty());
    const auto saved = ReadDataFile();
    ASSERT_EQ(saved.size(), 1u);
    // The literal is split after \x80 because a hex escape takes in as many hex digits as follow;
    // unsplit, the 5 and 0 would become part of it.
    EXPECT_EQ(saved[0].ReminderText.view(), "Pay \x80" "50 \x96 \x93now\x94 to Zo\xEB");
    // The line feed typed in the notes is stored as CR LF, and the edit form further down must
    // give back a single line feed.
    EXPECT_EQ(saved[0].Notes.view(), "Caf\xE9 \x97 na\xEFve\x85\r\n\x91\xDF\x92 \xB1 \x99");

    Unit1::TfrmGrid& again = restart();
    ASSERT_EQ(again.RowCount(), 1);
    EXPECT_EQ(again.StringGrid1->item(0, 0)->text(), text);
    QString editText, editNotes;
    ScriptedUser user({[&](QDialog& form) {
        editText = Unit4::FormEdit->txtReminderText->text();
        editNotes = Unit4::FormEdit->txtNotes->toPlainText();
        press("btnCancel")(form);
    }});
    again.btnEdit->click();
    EXPECT_EQ(editText, text);
    EXPECT_EQ(editNotes, notes);
}

TEST_F(DataIntegrityTest, CharactersTheFileCannotHoldKeepTheFormOpenWithTheInput)
{
    WriteDataFile({MakeRecord({.text = "Stored"})});
    Unit1::TfrmGrid& w = CreateAndShow();
    const std::string before = ReadFile(Common::DataFileName);

    struct Case {
        const char* form;
        const char* button;
        QString text;
        QString notes;
        QString message;
    };
    // The first message lists Ł and ź but not ó, which the code page does hold. The second has one
    // character outside the 16-bit range, two units in a QString, and it must be reported once,
    // under its full code and in the singular wording.
    const Case cases[] = {
        {"FormAdd", "btnAddRec", QStringLiteral("Trip to Łódź"), QString(),
         QStringLiteral("These characters cannot be stored in the Reminder Text: Ł (U+0141), ź (U+017A). "
                        "Please replace them.")},
        {"FormEdit", "btnSaveRec", QStringLiteral("Stored"), QStringLiteral("Party 🎉"),
         QStringLiteral("This character cannot be stored in the Reminder Notes: 🎉 (U+1F389). Please replace it.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        Gui::MessageBoxScript::clear();
        bool stillOpen = false;
        QString keptText;
        ScriptedUser user({[&](QDialog& form) {
            ASSERT_EQ(form.objectName(), QLatin1String(c.form));
            // The cast relies on both forms deriving from Gui::ReminderForm; the name check above
            // stops the step if some other dialog is showing.
            auto* form_ = static_cast<Gui::ReminderForm*>(&form);
            form_->txtReminderText->setText(c.text);
            form_->txtNotes->setPlainText(c.notes);
            press(c.button)(form);
            // Visibility and text are read between the refused save and Cancel, since Cancel is
            // what finally ends the showing.
            stillOpen = form.isVisible();
            keptText = form_->txtReminderText->text();
            press("btnCancel")(form);
        }});
        (QLatin1String(c.form) == QLatin1String("FormAdd") ? w.btnAddRem : w.btnEdit)->click();
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(keptText, c.text);
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes()[0].text, c.message);
        EXPECT_EQ(ReadFile(Common::DataFileName), before);
    }
}

TEST_F(DataIntegrityTest, EveryStoredByteSurvivesAnEditOfAnotherField)
{
    // Between them the two texts hold every byte 00..FF.
    TReminderRec rec = MakeRecord({.text = "", .noticeDays = 1});
    std::string notes, text;
    // Notes take 00 to FE, which is 255 bytes, and the text takes FF down to CE, which is 50. The
    // asserted lengths show that nothing was cut off and that the zero byte at the start of the
    // notes did not end them.
    for (int b = 0; b < 255; ++b)
        notes += char(b);
    for (int b = 255; b > 205; --b)
        text += char(b);
    rec.Notes = notes;
    rec.ReminderText = text;
    ASSERT_EQ(rec.Notes.len, 255);
    ASSERT_EQ(rec.ReminderText.len, 50);
    WriteDataFile({rec});
    Unit1::TfrmGrid& w = CreateAndShow();

    // The form is saved with a single field changed, so both texts pass from the record into the
    // form and back again.
    ScriptedUser user({[](QDialog& form) {
        Unit4::FormEdit->txtNoticeDays->setText(QStringLiteral("4"));
        press("btnSaveRec")(form);
    }});
    w.btnEdit->click();

    TReminderRec expected = rec;
    expected.NoticeDays = 4;
    const auto saved = ReadDataFile();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].Notes.view(), rec.Notes.view());
    EXPECT_EQ(saved[0].ReminderText.view(), rec.ReminderText.view());
    // Compares the whole record as raw bytes, so a change outside the two texts and the notice
    // days fails as well.
    EXPECT_EQ(std::memcmp(&saved[0], &expected, sizeof expected), 0);
}

TEST_F(DataIntegrityTest, ChangedFileIsNotOverwrittenAndTheListShowsItAsItIs)
{
    WriteDataFile({MakeRecord({.text = "Ours 1"}), MakeRecord({.text = "Ours 2"})});
    Unit1::TfrmGrid& w = CreateAndShow();
    // A backup tool puts another file in its place.
    const std::string theirs = RecordBytes({MakeRecord({.text = "Theirs 1"}), MakeRecord({.text = "Theirs 2"}),
                                            MakeRecord({.text = "Theirs 3"})});
    WriteFile("restored", theirs);
    // The rename swaps in a complete file in one step, so the window still holds the two old
    // records while the name leads to three others.
    std::filesystem::rename("restored", Common::DataFileName);
    Gui::MessageBoxScript::clear();

    w.SelectRow(2);
    ScriptedUser user({[](QDialog& form) {
        Unit4::FormEdit->txtReminderText->setText(QStringLiteral("Our change"));
        press("btnSaveRec")(form);
    }});
    w.btnEdit->click();

    // The edit is given up and the other file stays as it was; the list is then read anew, which
    // is why it has three rows.
    EXPECT_EQ(ReadFile(Common::DataFileName), theirs);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].kind, Gui::BoxKind::Message);
    EXPECT_EQ(boxes()[0].text, Gui::FromRecord(Common::DataFileChangedMessage));
    QStringList rows;
    for (int r = 0; r < w.RowCount(); ++r)
        rows << w.StringGrid1->item(r, 0)->text();
    EXPECT_EQ(rows, QStringList({"Theirs 1", "Theirs 2", "Theirs 3"}));
}

TEST_F(DataIntegrityTest, FileThatAppearsAfterStartIsNotOverwrittenAndTheListShowsIt)
{
    Unit1::TfrmGrid& w = CreateAndShow();
    // The window has started without reminders, so a save that went by its own empty table would
    // wipe out the two restored ones.
    ASSERT_EQ(w.RowCount(), 0);
    // A backup is restored into the folder while the window is open.
    const std::string restored = RecordBytes({MakeRecord({.text = "Restored 1"}), MakeRecord({.text = "Restored 2"})});
    WriteFile(Common::DataFileName, restored);
    Gui::MessageBoxScript::clear();

    ScriptedUser user({typeAndAdd(QStringLiteral("Added"), QString())});
    w.btnAddRem->click();

    // The added reminder is not merged in either: both the file and the list hold just the
    // restored two.
    EXPECT_EQ(ReadFile(Common::DataFileName), restored);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].text, Gui::FromRecord(Common::DataFileChangedMessage));
    QStringList rows;
    for (int r = 0; r < w.RowCount(); ++r)
        rows << w.StringGrid1->item(r, 0)->text();
    EXPECT_EQ(rows, QStringList({"Restored 1", "Restored 2"}));
}

TEST_F(DataIntegrityTest, FifoInPlaceOfTheDataFileIsRefusedInBothModes)
{
    for (const QStringList& arguments : {QStringList{"quorvel"}, QStringList{"quorvel", "C"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        // A new directory for each mode, because mkfifo fails when the name already exists.
        ScratchDirectory scratch;
        ASSERT_EQ(::mkfifo(Common::DefaultDataFileName.data(), 0644), 0);
        Gui::MessageBoxScript::clear();
        // The window and forms of the previous pass are dropped before the next start, in the same
        // order as in restart.
        window_.reset();
        DropForms();
        Create(arguments);   // an open for reading would wait for a writer, for ever
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes()[0].kind, Gui::BoxKind::Error);
        EXPECT_EQ(boxes()[0].text, QStringLiteral("File access denied"));
        // The FIFO must still be there: the refusal neither removed it nor put an ordinary file in
        // its place.
        EXPECT_TRUE(std::filesystem::is_fifo(Common::DataFileName));
    }
}
