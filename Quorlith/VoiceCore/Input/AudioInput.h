#pragma once

#include "Quorlith/Platform/MediaKit.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The microphone as dictation runs it: one capture that stays open across recognition tasks, with a
// tap that sees every block of 1024 frames on the capture's thread. The capture comes from a maker, so
// the media module is loaded only when the microphone first opens, and tests feed their own.
class AudioInput final : public QObject {
    Q_OBJECT
public:
    using Tap = MediaKit::AudioCapture::Block;
    using CaptureMaker = std::function<std::unique_ptr<MediaKit::AudioCapture>()>;
    static constexpr int framesPerBlock = 1024;

    // `makeCapture` null, or giving null: the microphone never starts.
    explicit AudioInput(CaptureMaker makeCapture, QObject* parent = nullptr);
    ~AudioInput() override;

    // The capture of the media module (null when the module is missing).
    [[nodiscard]] static CaptureMaker fromMediaKit();

    // Replaces the tap; the blocks of a running capture go to the new one from the next block.
    void installTap(Tap tap);
    void removeTap();
    // Opens the microphone (again, with the input's current format, when it runs) without waiting for
    // the device: started() tells whether it opened, at once or later. A stop() or a newer start
    // before that answer drops it.
    void start();
    void stop();
    [[nodiscard]] bool isRunning() const;

    // The level of a block for a meter: the RMS of the first channel in decibels full scale, -55 dB
    // and below giving 0 and -12 dB and above 1, linear between. Silence gives 0; an empty block (no level to tell) none.
    [[nodiscard]] static std::optional<float> level(const float* frames, int count, int channels);

Q_SIGNALS:
    // An input came or went, or the default input changed.
    void configurationChanged();
    // The answer of the latest start(): whether the microphone opened.
    void started(bool opened);

private:
    void deliver(const float* frames, int count, int channels, double rate);

    CaptureMaker makeCapture_;
    std::unique_ptr<MediaKit::AudioCapture> capture_;
    std::mutex tapLock_;
    Tap tap_;
};
