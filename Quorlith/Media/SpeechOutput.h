#pragma once

#include "Quorlith/Platform/MediaKit.h"

#include <QObject>

class QTextToSpeech;

// Reads through Qt TextToSpeech with the system's default voice, rate, pitch and volume. The engine
// reports "ready" both when a text ends and when it is stopped, so a flag of our own tells the two
// apart: only a natural end counts as finished.
class SpeechOutput final : public QObject, public MediaKit::Speech {
public:
    explicit SpeechOutput(std::function<void()> finished);
    void say(const QString& text) override;
    void stop() override;

private:
    void ensureSpeech();

    std::function<void()> finished_;
    QTextToSpeech* speech_ = nullptr;
    bool speaking_ = false;
};
