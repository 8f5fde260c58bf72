/*
 * Keeps the id of the message being read and drives the engine from it: the same id again stops
 * the reading, another id replaces it, and a reported end clears it.
 */
#include "Quorlith/Stores/Chat/Speaker.h"

#include "Quorlith/Stores/Chat/SpeechEngine.h"

#include <QPointer>
#include <QTimer>

Speaker::Speaker(SpeechEngine& engine, QObject* parent) : QObject(parent), engine_(engine) {
    // The engine may report the end from its own thread; the reset always runs on ours.
    engine_.setOnFinished([self = QPointer<Speaker>(this)] {
        if (!self) return;
        QMetaObject::invokeMethod(self.data(), [self] {
            if (self) self->setSpeaking(std::nullopt);
        }, Qt::QueuedConnection);
    });
}

void Speaker::toggle(const QString& id, const QString& text) {
    if (speaking_ == id) {
        engine_.stop();
        setSpeaking(std::nullopt);
        return;
    }
    engine_.stop();
    setSpeaking(id);
    engine_.say(text);
}

void Speaker::setSpeaking(std::optional<QString> id) {
    // A reset while already silent ends here, so listeners hear only of real changes.
    if (speaking_ == id) return;
    speaking_ = std::move(id);
    Q_EMIT speakingChanged();
}

#include "moc_Speaker.cpp"
