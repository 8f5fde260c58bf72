/*
 * Turns the runner's phase into the words, symbol and tint of one label, and the tint into a
 * colour for a given palette. Whether the computer is paired matters only in the notConnected and
 * revoked phases.
 */
#include "Quorlith/Computers/MacStatusLabel.h"

#include "Quorlith/Design/AdaptiveColors.h"

MacStatusLabel MacStatusLabel::make(DeskStatus::Phase phase, bool paired) {
    using Phase = DeskStatus::Phase;
    switch (phase) {
    case Phase::notConnected:
    case Phase::revoked:
        return {paired ? QStringLiteral("Offline") : QStringLiteral("Not connected"), "circle", Tint::secondary};
    case Phase::connecting: return {QStringLiteral("Connecting"), "hourglass", Tint::secondary};
    case Phase::online: return {QStringLiteral("Online"), "circle.fill", Tint::green};
    case Phase::paused: return {QStringLiteral("Paused"), "pause.circle", Tint::secondary};
    case Phase::working: return {QStringLiteral("Working"), "bolt.fill", Tint::accent, true};
    }
    // Reached only by a value that none of the cases name; it reads as an unpaired computer.
    return {QStringLiteral("Not connected"), "circle", Tint::secondary};
}

QColor MacStatusLabel::color(const QPalette& palette) const {
    switch (tint) {
    case Tint::green: return Color::positive();
    case Tint::accent: return palette.color(QPalette::Highlight);
    case Tint::secondary: break;
    }
    return Color::secondary();
}
