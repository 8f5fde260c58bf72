/*
 * Passes text to a speech object made on first use, and reports finished itself when there is
 * none.
 */
#include "Quorlith/Stores/Chat/QtSpeechEngine.h"

#include "Quorlith/Platform/MediaKitLoader.h"

void QtSpeechEngine::say(const QString& text) {
    if (!tried_) {
        // Set before the attempt, so a failed one is not repeated.
        tried_ = true;
        if (MediaKit* kit = MediaKitLoader::kit()) speech_ = kit->makeSpeech([this] { finished(); });
    }
    if (!speech_) {
        finished();
        return;
    }
    speech_->say(text);
}

void QtSpeechEngine::stop() {
    if (speech_) speech_->stop();
}
