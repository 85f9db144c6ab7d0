// SPDX-License-Identifier: GPL-3.0-or-later
#include "About/AboutBox.h"

#include "Common/Gui/Application.h"
#include "Common/Gui/Controls.h"
#include "Common/SharedState.h"
#include "VInfoF/VersionInfo.h"

#include <QFrame>
#include <QIcon>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <qdrawutil.h>

namespace About {

// Builds a fixed-size dialog from hand-placed controls and shares one instance through a global
// pointer. ShowAboutBox goes through CreateAboutBox, which tests Common::AboutBoxCreated and not
// the pointer. The constructor sets that flag as its last step, so code that constructs a
// TAboutBox itself must also assign AboutBox, which ShowAboutBox dereferences.
TAboutBox* AboutBox = nullptr;

namespace {

const QColor Blue(0, 0, 255);
const QColor Navy(0, 0, 128);

// A panel with a lowered outer and a raised inner bevel.
class BevelPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // Replaces QFrame's own painting without calling it, so a frame style set on the panel would
    // not show.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        qDrawShadePanel(&painter, rect(), palette(), true, 1);
        // Inset by the one-pixel width of the outer bevel, so the second does not paint over the
        // first: a 401 by 193 panel gets an inner bevel of 399 by 191.
        qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), false, 1);
    }
};

// Drawn by the toolkit's SVG icon engine, as the windows' icon, and centred by the label.
QPixmap iconPicture(QSize size, qreal pixelRatio)
{
    // The size is in logical pixels: 73 by 83 at a ratio of 2 asks for up to 146 by 166 device
    // pixels, which keeps the picture sharp on a scaled screen.
    return QIcon(Gui::ProgramIconFile).pixmap(size, pixelRatio);
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Quorvel"));
    setFont(Gui::PixelFont(QStringLiteral("MS Sans Serif"), 11));
    setFixedSize(426, 247);
    setModal(false);

    Panel1 = Gui::MakeControl<BevelPanel>(this, QStringLiteral("Panel1"), {8, 8, 401, 193});

    ProgramIcon = Gui::MakeControl<QLabel>(Panel1, QStringLiteral("ProgramIcon"), {15, 15, 73, 83});
    ProgramIcon->setAlignment(Qt::AlignCenter);
    ProgramIcon->setPixmap(iconPicture(ProgramIcon->size(), devicePixelRatio()));

    ProductName = Gui::MakeControl<QLabel>(Panel1, QStringLiteral("ProductName"), {96, 24, 193, 33},
                                           QStringLiteral("Quorvel"),
                                           Gui::PixelFont(QStringLiteral("Comic Sans MS"), 21));
    ProductName->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ProductName->setWordWrap(true);
    Gui::SetTextColor(ProductName, Blue);

    Version = Gui::MakeControl<QLabel>(Panel1, QStringLiteral("Version"), {102, 76},
                                       QStringLiteral("Version: ") + VInfoF::VerFileVersion,
                                       Gui::PixelFont(QStringLiteral("MS Sans Serif"), 15, true));

    Author = Gui::MakeControl<QLabel>(Panel1, QStringLiteral("Author"), {160, 94, 169, 27},
                                      QStringLiteral("by Brannic"), Gui::PixelFont(QStringLiteral("MS Sans Serif"), 16));
    Author->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Author->setWordWrap(true);
    Gui::SetTextColor(Author, Navy);

    Label1 = Gui::MakeControl<QLabel>(Panel1, QStringLiteral("Label1"), {56, 128, 305, 57},
                                      QStringLiteral("For help, or to report a problem, please contact the "
                                                     "place where you got Quorvel."),
                                      Gui::PixelFont(QStringLiteral("MS Sans Serif"), 13));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);

    OKButton = Gui::MakeControl<QPushButton>(this, QStringLiteral("OKButton"), {159, 212, 75, 25}, QStringLiteral("OK"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    // Without a screen the position is left to the window system. rect() already has the fixed
    // size here; in an available area of 1920 by 1040 at the origin, the centre is (959, 519) and
    // the box goes to (747, 396).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect box = rect();
        box.moveCenter(screen->availableGeometry().center());
        move(box.topLeft());
    }

    Common::AboutBoxCreated = true;
}

void TAboutBox::OKButtonClick()
{
    // The object and the created flag both stay, so the next ShowAboutBox shows this same box.
    hide();
}

void CreateAboutBox()
{
    if (!Common::AboutBoxCreated)
        AboutBox = new TAboutBox;
}

void ShowAboutBox()
{
    CreateAboutBox();
    AboutBox->show();
    // show() changes nothing for a box that is already visible behind other windows; these two
    // calls bring it forward.
    AboutBox->raise();
    AboutBox->activateWindow();
}

} // namespace About
