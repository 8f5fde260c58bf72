#pragma once

#include "Quorlith/ChatScreen/SpeechEngine.h"

#include <QObject>

class QTextToSpeech;

// Reads through Qt TextToSpeech with the system's default voice, rate, pitch and volume. The engine
// reports "ready" both when a text ends and when it is stopped, so a flag of our own tells the two
// apart: only a natural end counts as finished.
class QtSpeechEngine final : public QObject, public SpeechEngine {
    Q_OBJECT
public:
    explicit QtSpeechEngine(QObject* parent = nullptr);
    void say(const QString& text) override;
    void stop() override;

private:
    void ensureSpeech();

    QTextToSpeech* speech_ = nullptr;
    bool speaking_ = false;
};
