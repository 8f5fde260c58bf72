#include "Quorlith/Platform/Haptics.h"

Haptics::Haptics(QObject* parent) : QObject(parent) {}

void Haptics::selection() {
    ++selections_;
    Q_EMIT played();
}

void Haptics::impact(Impact kind, double intensity) {
    Q_UNUSED(intensity)
    switch (kind) {
    case Impact::Light: ++lightImpacts_; break;
    case Impact::Medium: ++mediumImpacts_; break;
    case Impact::Soft: ++softImpacts_; break;
    }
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
    selections_ = lightImpacts_ = mediumImpacts_ = softImpacts_ = successes_ = errors_ = 0;
}

#include "moc_Haptics.cpp"
