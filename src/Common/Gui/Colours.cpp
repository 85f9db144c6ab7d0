// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/Colours.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace Gui {
namespace {

// x to the power 2.4 for x in (0, 1], as x squared times the fifth root of x squared. Newton's
// steps from above reach the root within an ulp; std::pow would page in the maths library
// at every start, for the few colours the first window checks.
double toThePower2Point4(double x)
{
    const double square = x * x;
    double root = 1.0;
    for (;;) {
        const double fourth = (root * root) * (root * root);
        const double next = (4.0 * root + square / fourth) / 5.0;
        if (!(next < root))
            return square * root;
        root = next;
    }
}

double luminance(const QColor& c)
{
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : toThePower2Point4((v + 0.055) / 1.055); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Runs apply now and again whenever the application's palette changes, once the widgets have
// taken the new palette.
class PaletteFollower : public QObject {
public:
    PaletteFollower(QWidget* w, std::function<void()> apply) : QObject(w), apply_(std::move(apply))
    {
        w->installEventFilter(this);
        apply_();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange)
            QMetaObject::invokeMethod(this, [this] { apply_(); }, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> apply_;
};

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Readable(const QColor& colour, const QColor& background)
{
    const bool darkBackground = ContrastRatio(Qt::white, background) > ContrastRatio(Qt::black, background);
    if (ContrastRatio(colour, background) >= ReadableContrast + 2.5)
        return colour;
    const QColor towards = darkBackground ? QColor(Qt::white) : QColor(Qt::black);
    // Well above the least, so the thin anti-aliased strokes of small text read too.
    QColor shade = colour;
    for (int step = 1; step <= 64 && ContrastRatio(shade, background) < ReadableContrast + 2.5; ++step) {
        const double t = step / 64.0;
        shade = QColor::fromRgbF(float(colour.redF() + (towards.redF() - colour.redF()) * t),
                                 float(colour.greenF() + (towards.greenF() - colour.greenF()) * t),
                                 float(colour.blueF() + (towards.blueF() - colour.blueF()) * t));
    }
    return shade;
}

QColor NamedColourOn(const QColor& named, const QColor& background)
{
    // The design's colours were chosen for light faces; there they stay as they are.
    const bool darkBackground = ContrastRatio(Qt::white, background) > ContrastRatio(Qt::black, background);
    return darkBackground ? Readable(named, background) : named;
}

void FollowPalette(QWidget* w, std::function<void()> apply)
{
    new PaletteFollower(w, std::move(apply));
}

void KeepDisabledTextReadable(QWidget* w)
{
    FollowPalette(w, [w] {
        const QPalette app = QApplication::palette(w);
        QPalette p = w->palette();
        for (auto [text, background] : {std::pair{QPalette::Text, QPalette::Base},
                                        std::pair{QPalette::ButtonText, QPalette::Button},
                                        std::pair{QPalette::WindowText, QPalette::Window}})
            p.setColor(QPalette::Disabled, text,
                       Readable(app.color(QPalette::Disabled, text), app.color(QPalette::Disabled, background)));
        w->setPalette(p);
    });
}

} // namespace Gui
