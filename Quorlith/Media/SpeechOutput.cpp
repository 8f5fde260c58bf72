#include "Quorlith/Media/SpeechOutput.h"

#include <QTextToSpeech>

SpeechOutput::SpeechOutput(std::function<void()> finished) : finished_(std::move(finished)) {}

void SpeechOutput::ensureSpeech() {
    // Made on first use: opening the desktop's speech service costs a connection nobody needs until a
    // reply is read.
    if (speech_) return;
    speech_ = new QTextToSpeech(this);
    connect(speech_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
        if (state != QTextToSpeech::Ready || !speaking_) return;
        speaking_ = false;
        if (finished_) finished_();
    });
}

void SpeechOutput::say(const QString& text) {
    ensureSpeech();
    speaking_ = true;
    speech_->say(text);
}

void SpeechOutput::stop() {
    speaking_ = false;
    if (speech_) speech_->stop(QTextToSpeech::BoundaryHint::Immediate);
}
