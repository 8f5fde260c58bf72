#pragma once

#include "Quorlith/Platform/MediaKit.h"
#include "Quorlith/Stores/Chat/SpeechEngine.h"

#include <memory>

// Reads through Qt TextToSpeech, in the media module, with the system's default voice, rate, pitch and
// volume. The module is loaded at the first text read, not before; without it nothing is read and
// every text reports finished at once, so the reader never waits on a voice that cannot come.
class QtSpeechEngine final : public SpeechEngine {
public:
    void say(const QString& text) override;
    void stop() override;

private:
    std::unique_ptr<MediaKit::Speech> speech_;
    bool tried_ = false;
};
