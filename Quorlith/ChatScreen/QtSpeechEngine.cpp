#include "Quorlith/ChatScreen/QtSpeechEngine.h"

#include <QTextToSpeech>

QtSpeechEngine::QtSpeechEngine(QObject* parent) : QObject(parent) {}

void QtSpeechEngine::ensureSpeech() {
    // Made on first use: opening the desktop's speech service costs a connection nobody needs until a
    // reply is read.
    if (speech_) return;
    speech_ = new QTextToSpeech(this);
    connect(speech_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
        if (state != QTextToSpeech::Ready || !speaking_) return;
        speaking_ = false;
        finished();
    });
}

void QtSpeechEngine::say(const QString& text) {
    ensureSpeech();
    speaking_ = true;
    speech_->say(text);
}

void QtSpeechEngine::stop() {
    speaking_ = false;
    if (speech_) speech_->stop(QTextToSpeech::BoundaryHint::Immediate);
}

#include "moc_QtSpeechEngine.cpp"
