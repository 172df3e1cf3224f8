/*
 * Derives the pulse from clock time instead of a running animation, so views that read it at the
 * same moment share one phase and keep no state between frames. The time becomes a level, and the
 * level becomes the two ring opacities.
 */
#include "core/Views/GettingStartedHighlightPulse.h"

#include "base/Clock.h"
#include "platform/preferences/DesktopPreferences.h"

#include <QCoreApplication>

#include <cmath>
#include <numbers>

namespace vanto {

namespace {

std::function<DesktopPreferences *()> &sharedPreferences()
{
    static std::function<DesktopPreferences *()> preferences;
    return preferences;
}

} // namespace

GettingStartedHighlightPulse::GettingStartedHighlightPulse(Clock &clock, DesktopPreferences *preferences,
                                                           QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_preferences(preferences)
{
    if (preferences)
        connect(preferences, &DesktopPreferences::reduceMotionChanged, this,
                &GettingStartedHighlightPulse::reduceMotionChanged);
}

void GettingStartedHighlightPulse::configureShared(std::function<DesktopPreferences *()> preferences)
{
    sharedPreferences() = std::move(preferences);
}

GettingStartedHighlightPulse &GettingStartedHighlightPulse::shared()
{
    // Built once, so the configured callback is asked only on the first call; a later
    // configureShared() does not change this pulse.
    static auto *pulse = new GettingStartedHighlightPulse(
        Clock::system(), sharedPreferences() ? sharedPreferences()() : nullptr, QCoreApplication::instance());
    return *pulse;
}

double GettingStartedHighlightPulse::level(double secondsSinceReference, bool reduceMotion)
{
    if (reduceMotion)
        return 1.0;
    // A cosine turned upside down and scaled to 0..1: at 0 s the level is 0, at 0.7 s it is 0.5,
    // and at 1.4 s, half the period, it peaks at 1.
    return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * secondsSinceReference / period);
}

double GettingStartedHighlightPulse::secondsSinceReference(const QDateTime &time)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return double(reference.msecsTo(time)) / 1000.0;
}

GettingStartedHighlightPulse::RingOpacities GettingStartedHighlightPulse::opacities(double level)
{
    return {0.57 * level + 0.03, 0.8 * level + 0.2};
}

bool GettingStartedHighlightPulse::reduceMotion() const
{
    // Without preferences the answer is false, so the pulse moves.
    return m_preferences && m_preferences->reduceMotion();
}

double GettingStartedHighlightPulse::level() const
{
    return level(secondsSinceReference(m_clock.now()), reduceMotion());
}

} // namespace vanto
