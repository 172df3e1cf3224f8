/*
 * Turns a wanted light or dark appearance into the palette of the running GUI application. The
 * side comes from the caller or, when the caller gives none, from the system's preference. The
 * palette found at the first effective call is stored once and serves its own side from then on,
 * while a built-in palette serves the other. Nothing here listens for system changes, so a new
 * preference shows only after another call.
 */
#include "platform/appearance/QtApplicationAppearance.h"

#include "platform/appearance/SystemAppearance.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace vanto {

QtApplicationAppearance::QtApplicationAppearance(const SystemAppearance &system)
    : m_system(system)
{
}

bool QtApplicationAppearance::applicationExists() const
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

void QtApplicationAppearance::setAppearance(std::optional<Appearance> appearance)
{
    // Returning before the capture leaves m_original empty, so a later call, made once the
    // application exists, still stores the right palette. A plain QCoreApplication counts as no
    // application, since it has no palette.
    if (!applicationExists())
        return;
    // Must come before setPalette() below: read afterwards, a built-in palette would pass for the
    // one the application started with.
    if (!m_original)
        m_original = QGuiApplication::palette();
    const bool dark = appearance ? *appearance == Appearance::dark : m_system.isDark();
    QPalette palette;
    // With a bright original, a request for light gives the original back and a request for dark
    // gives darkPalette(); lightPalette() is reached only when the original is dark.
    if (isDarkPalette(*m_original) == dark)
        palette = *m_original;
    else
        palette = dark ? darkPalette() : lightPalette();
    QGuiApplication::setPalette(palette);
}

bool QtApplicationAppearance::isDarkPalette(const QPalette &palette)
{
    // Lightness runs from 0 to 255, midway between the strongest and weakest channel. The built-in
    // light window 0xefefef gives 239, the dark one 0x2b2b2d gives 44; exactly 128 counts as
    // light.
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

QPalette QtApplicationAppearance::lightPalette()
{
    QPalette p;
    const QColor window(0xef, 0xef, 0xef);
    const QColor text(0x1d, 0x1d, 0x1f);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf5));
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xe3, 0xe3, 0xe3));
    p.setColor(QPalette::Mid, QColor(0xb8, 0xb8, 0xb8));
    p.setColor(QPalette::Dark, QColor(0x9f, 0x9f, 0x9f));
    p.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
    p.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x00, 0x66, 0xcc));
    p.setColor(QPalette::LinkVisited, QColor(0x55, 0x1a, 0x8b));
    // setColor() without a group writes the active, inactive and disabled groups alike, so the
    // disabled greys must follow the general colours or be overwritten by them.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9f, 0x9f, 0x9f));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9f, 0x9f, 0x9f));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9f, 0x9f, 0x9f));
    return p;
}

QPalette QtApplicationAppearance::darkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2d);
    const QColor text(0xee, 0xee, 0xf0);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x45, 0x3a));
    // From Light to Shadow the greys fall from 0x4a to 0x0a, with the button's 0x3a between
    // Midlight and Mid, so raised and sunken edges stay distinct on dark.
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4c));
    p.setColor(QPalette::Midlight, QColor(0x3f, 0x3f, 0x41));
    p.setColor(QPalette::Mid, QColor(0x32, 0x32, 0x34));
    p.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1c));
    p.setColor(QPalette::Shadow, QColor(0x0a, 0x0a, 0x0a));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x7d, 0xd1));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x4a, 0xa3, 0xff));
    p.setColor(QPalette::LinkVisited, QColor(0xb3, 0x8c, 0xff));
    // Set last for the same reason as in lightPalette(): the general text colours above also fill
    // the disabled group.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6e, 0x6e, 0x73));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6e, 0x6e, 0x73));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6e, 0x6e, 0x73));
    return p;
}

} // namespace vanto
