// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/Application.h"

#include "Common/Gui/MessageBoxes.h"
#include "Common/ReminderTable.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

// The icon lives in a static library; nothing else would pull it in.
static void initIconResources() { Q_INIT_RESOURCE(Icons); }

namespace Gui {

const QString ProgramIconFile = QStringLiteral(":/icons/quorvel.svg");

namespace {

// The program's icon, drawn by the toolkit's SVG icon engine, which is loaded (and with it the
// SVG library) only when a size of the icon is first asked for: the window system asks when a
// window is made.
class ProgramIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        svg().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return svg().pixmap(size, 1.0, mode, state);
    }
    QIconEngine* clone() const override { return new ProgramIconEngine; }

private:
    const QIcon& svg()
    {
        if (!svg_)
            svg_.emplace(ProgramIconFile);
        return *svg_;
    }

    std::optional<QIcon> svg_;
};

// The face that shows a face of the design: the face itself when it is installed, else its
// first installed substitute, else the face (the toolkit then falls back as it would). Found
// once per face, so that each size of it does not look through the substitutes again.
QString shownFace(const QString& face)
{
    static QHash<QString, QString> shown;
    if (const auto it = shown.constFind(face); it != shown.cend())
        return *it;
    // By the installed families' names, as the font matching compares them; hasFamily would
    // ask fontconfig about aliases for each name.
    const QStringList families = QFontDatabase::families();
    const auto installed = [&families](const QString& family) {
        return std::any_of(families.begin(), families.end(), [&family](const QString& f) {
            return f.compare(family, Qt::CaseInsensitive) == 0
                || (f.startsWith(family, Qt::CaseInsensitive) && f.mid(family.size()).startsWith(QLatin1String(" [")));
        });
    };
    QString use = face;
    if (!installed(face)) {
        const QStringList substitutes = QFont::substitutes(face);
        const auto it = std::find_if(substitutes.begin(), substitutes.end(), installed);
        if (it != substitutes.end())
            use = *it;
    }
    shown.insert(face, use);
    return use;
}

} // namespace

namespace {

// The data file's messages in plain boxes; a fatal check ends the process at once.
class MessageBoxHost final : public Common::DataFileHost {
public:
    void ShowMessage(const std::string& text) override { Gui::ShowMessage(QString::fromStdString(text)); }
    void EndProgram() override
    {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    void TableReloaded() override {}
};

} // namespace

void SetUpApplication()
{
    initIconResources();
    QApplication::setApplicationName(QStringLiteral("quorvel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel"));
    // Lets Wayland compositors and task bars match the windows to the menu entry and its icon.
    QApplication::setDesktopFileName(QStringLiteral("io.github.quorvel.Quorvel"));
    // Every window shows the program's icon in its title bar and the task bar.
    QApplication::setWindowIcon(QIcon(new ProgramIconEngine));

    // Faces of the original design, mapped to faces Debian's font packages provide.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("PrimaSans BT"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"), {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("Black Chancery"), {QStringLiteral("Z003"), QStringLiteral("URW Chancery L"), QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("Comic Sans MS"), {QStringLiteral("Comic Neue"), QStringLiteral("DejaVu Sans")});

    static MessageBoxHost host;
    Common::ProgramData.setHost(&host);
}

QFont PixelFont(const QString& family, int pixels, bool bold, bool italic)
{
    QFont font(shownFace(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

namespace {

// Enter on a focused button presses it, whatever the window's default button.
class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = static_cast<QPushButton*>(watched);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

} // namespace

void EnterPressesFocusedButton(QWidget& window)
{
    auto* filter = new EnterPresses(&window);
    const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
    for (QPushButton* b : buttons)
        b->installEventFilter(filter);

    // The frame goes back to the button that was default before the focus took it away.
    auto designed = std::make_shared<QPointer<QPushButton>>();
    auto following = std::make_shared<bool>(false);
    QObject::connect(qApp, &QApplication::focusChanged, &window, [&window, buttons, designed, following](QWidget*, QWidget* now) {
        if (!now || now->window() != &window)
            return;
        if (!*following) {
            *designed = nullptr;
            for (QPushButton* b : buttons)
                if (b->isDefault())
                    *designed = b;
        }
        auto* focused = qobject_cast<QPushButton*>(now);
        QPushButton* frame = focused ? focused : designed->data();
        *following = focused != nullptr;
        for (QPushButton* b : buttons)
            if (b != frame)
                b->setDefault(false);
        if (frame)
            frame->setDefault(true);
    });
}

} // namespace Gui
