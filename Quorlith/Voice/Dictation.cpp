#include "Quorlith/Voice/Dictation.h"

#include <QMutexLocker>

Dictation::Dictation(QObject* parent) : QObject(parent) {}

Dictation::~Dictation() = default;

float Dictation::level() const {
    if (!listening_) return 0;
    const QMutexLocker locker(&box_.lock);
    return box_.raw;
}

QCoro::Task<> Dictation::toggle(QString prefix, std::function<void(QString)> onWords) {
    Q_UNUSED(prefix);
    Q_UNUSED(onWords);
    if (listening_) {
        stop();
        co_return;
    }
    // No recogniser on this platform yet: say so rather than pretend to listen.
    setProblem(microphoneDidNotStart);
    co_return;
}

void Dictation::stop() { setListening(false); }

void Dictation::setListening(bool listening) {
    if (listening_ == listening) return;
    listening_ = listening;
    Q_EMIT changed();
}

void Dictation::setProblem(std::optional<QString> problem) {
    if (problem_ == problem) return;
    problem_ = std::move(problem);
    Q_EMIT changed();
}
