#include "Quorlith/Platform/Haptics.h"

Haptics::Haptics(QObject* parent) : QObject(parent) {}

void Haptics::selection() {
    ++selections_;
    Q_EMIT played();
}

void Haptics::impact(Impact kind, double intensity) {
    Q_UNUSED(intensity)
    if (kind == Impact::Light)
        ++lightImpacts_;
    else
        ++softImpacts_;
    Q_EMIT played();
}

void Haptics::success() {
    ++successes_;
    Q_EMIT played();
}

void Haptics::error() {
    ++errors_;
    Q_EMIT played();
}

void Haptics::resetCounters() {
    selections_ = lightImpacts_ = softImpacts_ = successes_ = errors_ = 0;
}

#include "moc_Haptics.cpp"
