// SPDX-License-Identifier: GPL-3.0-or-later
// The secondary forms: start-up builds none of them, each command builds the one it needs,
// and whatever was built goes with its owner, before the application object does.

#include "MainWindowTestSupport.h"
#include "ScriptedUser.h"

#include "Unit1/SecondaryForms.h"

#include <QPointer>
#include <QPushButton>

#include <array>

namespace {

using namespace TestSupport;

class SecondaryFormsTest : public MainWindowTestBase {
protected:
    static std::array<bool, 5> createdFlags()
    {
        return {Common::Form3Created, Common::FormEditCreated, Common::AboutBoxCreated,
                Common::FormAddCreated, Common::Form2Created};
    }
    static std::array<QPointer<QWidget>, 5> forms()
    {
        return {Unit3::Form3, Unit4::FormEdit, About::AboutBox, Unit5::FormAdd, Unit2::Form2};
    }
};

TEST_F(SecondaryFormsTest, NoneIsBuiltUntilNeededAndAllGoWithTheirOwner)
{
    WriteDataFile({MakeRecord({})});   // due today, so the check run shows it
    std::array<QPointer<QWidget>, 5> made;
    {
        const Unit1::SecondaryForms owner;
        Unit1::TfrmGrid& w = CreateAndShow();
        ASSERT_TRUE(QTest::qWaitFor([&w] { return w.RowCount() == 1; }));   // the first activation has run
        EXPECT_EQ(createdFlags(), (std::array<bool, 5>{}));
        for (const QPointer<QWidget>& form : forms())
            EXPECT_TRUE(form.isNull());

        ScriptedUser user({press("btnStop"), press("btnCancel"), press("btnCancel"), press("btnCancel")});
        w.btnCheckRems->click();
        w.btnEdit->click();
        w.btnDeleteRem->click();
        w.btnAddRem->click();
        w.btnAbout->click();
        EXPECT_EQ(user.shownForms, (QStringList{QStringLiteral("Form3"), QStringLiteral("FormEdit"),
                                                QStringLiteral("Form2"), QStringLiteral("FormAdd")}));
        EXPECT_EQ(createdFlags(), (std::array<bool, 5>{true, true, true, true, true}));
        made = forms();
        window_.reset();   // as closing the main window does
    }
    for (const QPointer<QWidget>& form : made)
        EXPECT_TRUE(form.isNull()) << "a form outlived its owner";
    EXPECT_EQ(createdFlags(), (std::array<bool, 5>{}));
    for (const QPointer<QWidget>& form : forms())
        EXPECT_TRUE(form.isNull());
}

} // namespace
