#pragma once

#include <QString>

#include <functional>

// What reads a text out loud. The application uses the desktop's speech service; tests give a
// scripted one. `onFinished` runs when an utterance ends by itself, never after `stop()`.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    virtual void say(const QString& text) = 0;
    virtual void stop() = 0;
    void setOnFinished(std::function<void()> onFinished) { onFinished_ = std::move(onFinished); }

protected:
    void finished() {
        if (onFinished_) onFinished_();
    }

private:
    std::function<void()> onFinished_;
};
