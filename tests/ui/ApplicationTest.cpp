// SPDX-License-Identifier: GPL-3.0-or-later
// What every window relies on: the faces the forms name and the program's icon, each shown
// just as the toolkit's own substitution and SVG icon would show them.

#include "Common/Gui/Application.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

TEST(Faces, EachNamedFaceShowsAsItsSubstitutesWouldShowIt)
{
    const char* const faces[] = {"MS Sans Serif", "PrimaSans BT", "Arial", "Times New Roman",
                                 "Black Chancery", "Comic Sans MS", "No Such Face"};
    for (const char* face : faces) {
        for (const int pixels : {10, 27}) {
            QFont bySubstitution{QLatin1String(face)};
            bySubstitution.setPixelSize(pixels);
            // Asked twice: the second answer comes from what the first found.
            for (int i = 0; i < 2; ++i) {
                const QFont font = Gui::PixelFont(QLatin1String(face), pixels);
                EXPECT_EQ(QFontInfo(font).family(), QFontInfo(bySubstitution).family()) << face;
                EXPECT_EQ(QFontInfo(font).pixelSize(), pixels) << face;
            }
        }
    }
}

TEST(ProgramIcon, DrawsAsTheToolkitDrawsItsSvg)
{
    const QIcon fromSvg(Gui::ProgramIconFile);
    for (const int side : {16, 32, 48, 64, 128}) {
        const QImage drawn = QApplication::windowIcon().pixmap(side, side).toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage expected = fromSvg.pixmap(side, side).toImage()
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(drawn.size(), QSize(side, side));
        EXPECT_EQ(drawn, expected) << side << " px";
    }
}

} // namespace
