// SPDX-License-Identifier: GPL-3.0-or-later
// The modal forms on a screen smaller than they are: they keep within it, their face scrolls,
// and every button can be reached. The small screens are given to the offscreen platform by the
// small_screen_* runs; on a roomy screen the forms are exactly as designed.

#include "EditorTestSupport.h"

#include "Common/CheckRun.h"
#include "Common/DateText.h"
#include "Common/NextOccurrence.h"
#include "Unit3/CurrentReminderDialog.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

using namespace Common;

namespace {

class SmallScreenTest : public TestSupport::EditorTest {
protected:
    struct Form {
        const char* name;
        std::function<QDialog*()> open;   // loads the form as its opener would
        const char* action;
        QRect designed;                    // the action button's place on the face
        std::function<bool()> acted;
    };

    // The tallest layout of each form, and the dialog the check run shows.
    static std::vector<Form> tallestForms()
    {
        return {
            {"FormAdd", [] { Unit5::LoadAddForm(1); return Unit5::FormAdd; }, "btnAddRec", {182, 430, 75, 25},
             [] { return Reminders[1].ReminderText.view() == "Rent"; }},
            {"FormEdit", [] { Unit4::LoadEditForm(1); return Unit4::FormEdit; }, "btnSaveRec", {179, 430, 106, 25},
             [] { return EditCancelled == 0; }},
            {"Form2", [] { Unit2::LoadDeleteForm(1); return Unit2::Form2; }, "btnDelRec", {176, 299, 97, 25},
             [] { return DelResult == 4; }},
            {"Form3", [] { Unit3::CreateForm3(); return Unit3::Form3; }, "btnStop", {387, 201, 102, 25},
             [] { return CurResult == crStop; }},
        };
    }

    void SetUp() override
    {
        EditorTest::SetUp();
        TestSupport::FillTable({TestSupport::monthReminder()});
        CurRec = 1;
        EditCancelled = 1;
        DelResult = 0;
        CurResult = 0;
        DueDate = NextDate = ParseDateText("01/31/2025");
    }

    static QScrollArea* scrollerOf(QDialog* form) { return form->findChild<QScrollArea*>(QStringLiteral("FaceScroller")); }

    static bool inView(QDialog* form, QWidget* control)
    {
        QWidget* viewport = scrollerOf(form)->viewport();
        return viewport->rect().contains(QRect(control->mapTo(viewport, QPoint()), control->size()));
    }

    static QRect room() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(SmallScreenTest, FormsKeepWithinTheScreenAndEveryButtonCanBeReached)
{
    if (room().height() >= 540)
        GTEST_SKIP() << "needs a screen lower than the forms: the small_screen_* runs give one";
    for (const Form& f : tallestForms()) {
        SCOPED_TRACE(f.name);
        QDialog* form = f.open();
        auto* action = form->findChild<QPushButton*>(QLatin1String(f.action));
        TestSupport::whileShown(*form, [&] {
            // The frame becomes known once the window is up, later on a loaded machine; the form
            // is fitted again then.
            EXPECT_TRUE(QTest::qWaitFor([&] { return room().contains(form->frameGeometry()); }, 3000))
                << "frame " << form->frameGeometry().width() << "x" << form->frameGeometry().height();
            EXPECT_EQ(action->geometry(), f.designed) << "the place on the face stays";

            // The form opens showing where the focus is (the delete form's is on Cancel, at the
            // bottom; of a wide field, its text cursor). On the smallest screen its top left
            // hides the button, and the scroll bars bring it into view.
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 3000));
            QWidget* viewport = scrollerOf(form)->viewport();
            QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(viewport->rect().intersects(QRect(focus->mapTo(viewport, QPoint()), focus->size())))
                << focus->objectName().toStdString();
            QScrollBar* across = scrollerOf(form)->horizontalScrollBar();
            QScrollBar* down = scrollerOf(form)->verticalScrollBar();
            auto scrolledTo = [&](int x, int y) {
                across->setValue(x);
                down->setValue(y);
                return inView(form, action);
            };
            if (room().height() < 300) {
                EXPECT_FALSE(scrolledTo(0, 0));
            }
            EXPECT_TRUE(scrolledTo(0, down->maximum()) || scrolledTo(across->maximum(), down->maximum()));
            scrolledTo(0, 0);

            // So does Tab, from where the focus starts; Enter then presses it.
            for (int tab = 0; tab < 60 && QApplication::focusWidget() != action; ++tab)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), action);
            EXPECT_TRUE(inView(form, action));
            QTest::keyClick(action, Qt::Key_Return);
            EXPECT_FALSE(form->isVisible());
        });
        EXPECT_TRUE(f.acted());
    }
}

TEST_F(SmallScreenTest, OnARoomyScreenTheFormsAreAsDesigned)
{
    if (room().height() < 540)
        GTEST_SKIP() << "needs a screen as roomy as the forms";
    for (const Form& f : tallestForms()) {
        SCOPED_TRACE(f.name);
        QDialog* form = f.open();
        TestSupport::whileShown(*form, [&] {
            // No scroll bars, from the very first picture of the form on.
            QScrollArea* scroller = scrollerOf(form);
            for (int wait : {0, 30}) {
                QTest::qWait(wait);
                EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible()) << "after " << wait << " ms";
                EXPECT_FALSE(scroller->verticalScrollBar()->isVisible()) << "after " << wait << " ms";
            }
            EXPECT_EQ(QRect(scroller->widget()->mapTo(form, QPoint()), scroller->widget()->size()), form->rect())
                << "the face is the whole client area";
        });
    }
}

} // namespace
