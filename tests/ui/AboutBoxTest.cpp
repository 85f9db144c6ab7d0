// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: its layout, its version line, and the one box that About shows.

#include "UiTestSupport.h"

#include "About/AboutBox.h"
#include "VInfoF/VersionInfo.h"

#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace TestSupport;

namespace {

// Drives the About box through the program's own globals: the AboutBox pointer, the
// AboutBoxCreated flag and the version strings. Each test starts with no box and with known
// version strings, then calls CreateAboutBox, which leaves the box hidden, or ShowAboutBox, which
// makes one if there is none and shows it. The controls are looked up by object name, so those
// names are part of what is tested. TearDown deletes the box, so none is carried over into the
// next test.
class AboutBoxTest : public UiTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the box lives entirely within
        // it.
        UiTest::SetUp();
        VInfoF::VerMajor = QStringLiteral("3");
        VInfoF::VerMinor = QStringLiteral("0");
        VInfoF::VerFileVersion = QStringLiteral("3.0.0.4");
        Common::AboutBoxCreated = false;
        About::AboutBox = nullptr;
    }
    void TearDown() override
    {
        // A box closed with OK is only hidden and still has to be deleted here. Deleting a null
        // pointer does nothing, so a test that made no box is fine too.
        delete About::AboutBox;
        About::AboutBox = nullptr;
        Common::AboutBoxCreated = false;
        UiTest::TearDown();
    }

    template <class W>
    W* control(const char* name)
    {
        // Needs an existing box. The result is null when no child has both this name and this
        // type; otherwise the box owns it, so it is not to be deleted.
        return About::AboutBox->findChild<W*>(QLatin1String(name));
    }
};

TEST_F(AboutBoxTest, LaysOutItsControlsAsDesigned)
{
    About::CreateAboutBox();
    About::TAboutBox* box = About::AboutBox;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), QStringLiteral("AboutBox"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Quorvel"));
    EXPECT_EQ(box->size(), QSize(426, 247));
    // Equal minimum and maximum sizes mean the user cannot resize the box.
    EXPECT_EQ(box->minimumSize(), box->maximumSize());
    EXPECT_FALSE(box->isModal());
    EXPECT_FALSE(box->isVisible());

    struct Case { const char* name; QRect geometry; QString text; };
    // Positions count from each control's parent: ProgramIcon sits in Panel1, so its 15, 15 is 23,
    // 23 in the box. An empty text means the text is not compared.
    const Case cases[] = {
        {"Panel1", {8, 8, 401, 193}, {}},
        {"ProgramIcon", {15, 15, 73, 83}, {}},
        {"ProductName", {96, 24, 193, 33}, "Quorvel"},
        {"Author", {160, 94, 169, 27}, "by Brannic"},
        {"Label1", {56, 128, 305, 57}, {}},
        {"OKButton", {159, 212, 75, 25}, "OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = box->findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), c.geometry);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(w->property("text").toString(), c.text);
        }
    }
    EXPECT_EQ(control<QLabel>("ProgramIcon")->parentWidget(), control<QFrame>("Panel1"));
    EXPECT_FALSE(control<QLabel>("ProgramIcon")->pixmap().isNull());
    EXPECT_FALSE(control<QLabel>("Label1")->text().isEmpty());
    EXPECT_TRUE(control<QPushButton>("OKButton")->isDefault());

    const QLabel* name = control<QLabel>("ProductName");
    EXPECT_EQ(name->font().pixelSize(), 21);
    EXPECT_EQ(name->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(control<QLabel>("Author")->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    const QLabel* version = control<QLabel>("Version");
    EXPECT_EQ(version->pos(), QPoint(102, 76));
    EXPECT_TRUE(version->font().bold());
    EXPECT_EQ(version->font().pixelSize(), 15);
    // The version label is as large as its text needs, so it is checked against its size hint and
    // not against a fixed rectangle in the table above.
    EXPECT_EQ(version->size(), version->sizeHint());
}

TEST_F(AboutBoxTest, VersionLineComesFromTheFileVersionString)
{
    // The string and the four numbers may differ; the box shows the string.
    VInfoF::VerMajor = QStringLiteral("4");
    VInfoF::VerFileVersion = QStringLiteral("3.0.0.4");
    About::CreateAboutBox();
    EXPECT_EQ(control<QLabel>("Version")->text(), QStringLiteral("Version: 3.0.0.4"));
    EXPECT_TRUE(Common::AboutBoxCreated);

    // Written once, at creation.
    VInfoF::VerFileVersion = QStringLiteral("9.9");
    // The box already exists, so this call only shows it and the label keeps the text from its
    // creation.
    About::ShowAboutBox();
    EXPECT_EQ(control<QLabel>("Version")->text(), QStringLiteral("Version: 3.0.0.4"));
}

TEST_F(AboutBoxTest, AboutTwiceShowsOneBoxAndOkHidesIt)
{
    About::ShowAboutBox();
    About::TAboutBox* first = About::AboutBox;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    About::ShowAboutBox();
    EXPECT_EQ(About::AboutBox, first);
    int boxes = 0;
    // topLevelWidgets() lists hidden windows as well, so a second box would be counted even if the
    // global pointer did not refer to it.
    for (QWidget* w : QApplication::topLevelWidgets())
        boxes += w->objectName() == QLatin1String("AboutBox") ? 1 : 0;
    EXPECT_EQ(boxes, 1);

    QTest::mouseClick(control<QPushButton>("OKButton"), Qt::LeftButton);
    EXPECT_FALSE(first->isVisible());
    // OK must leave the object alive: the next call is expected to show this same box again.
    EXPECT_EQ(About::AboutBox, first);

    About::ShowAboutBox();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(About::AboutBox, first);
}


TEST_F(AboutBoxTest, WindowsCarryTheProgramsIcon)
{
    About::CreateAboutBox();
    // Set once for the application, so every window has it, the About box among them.
    for (const QIcon& icon : {QApplication::windowIcon(), About::AboutBox->windowIcon()}) {
        const QImage image = icon.pixmap(32, 32).toImage();
        ASSERT_FALSE(image.isNull());
        // Tests one pixel at the centre for not being fully transparent; a pixmap can be non-null
        // and still have nothing drawn in it.
        EXPECT_GT(qAlpha(image.pixel(16, 16)), 0);   // the calendar page fills the middle
    }
}

} // namespace
