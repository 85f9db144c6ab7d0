// Pictures of the windows, for looking at the layout and for the README.
// QUORVEL_SCREENSHOT_DIR names the folder the PNG files go to (default: the scratch folder).

#include "UiTestSupport.h"

#include "Unit1/MainWindow.h"
#include "VInfoF/VersionInfo.h"

#include <QImage>
#include <QPixmap>
#include <QtTest/QTest>

namespace {

using namespace TestSupport;

// Puts a handful of sample reminders into a data file, opens a real main window on it and saves
// what the window draws as a PNG. The file is written before the window is built, and the picture
// is taken only once the window is active.
QString ScreenshotPath(const QString& name)
{
    const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR", QStringLiteral("."));
    return dir + QLatin1Char('/') + name;
}

class ScreenshotTest : public UiTest {};

TEST_F(ScreenshotTest, MainWindowWithAFewReminders)
{
    VInfoF::VerMajor = QStringLiteral("3");
    VInfoF::VerMinor = QStringLiteral("0");
    VInfoF::VerRelease = QStringLiteral("0");
    // The base fixture fixes today at 01/15/2025, so every start lies ahead; the nearest,
    // 1/17/2025, is two days off.
    const struct {
        const char* text;
        const char* start;
        const char* notes;
    } reminders[] = {
        {"Mother's birthday", "03/14/2025", "Flowers, and call in the morning"},
        {"Wedding anniversary", "06/21/2025", "Book the table at Luigi's"},
        {"Car insurance", "02/01/2025", "Policy 44-1187, paid by transfer"},
        {"Dentist", "01/28/2025", ""},
        {"Water the plants", "1/17/2025", "Every three days"},
    };
    std::vector<Common::TReminderRec> records;
    for (const auto& r : reminders) {
        RecordFields fields;
        fields.text = r.text;
        fields.start = r.start;
        fields.notes = r.notes;
        records.push_back(MakeRecord(fields));
    }
    WriteDataFile(records);

    Unit1::TfrmGrid w(QStringList{QStringLiteral("quorvel")});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const QImage image = w.grab().toImage();
    // The grabbed image is measured in device pixels, so this size holds only at a scale factor of
    // 1.
    EXPECT_EQ(image.size(), QSize(778, 569));
    // Saving does not create the folder: a missing one makes save return false and fails the test.
    EXPECT_TRUE(image.save(ScreenshotPath(QStringLiteral("main-window.png"))));
}

} // namespace
