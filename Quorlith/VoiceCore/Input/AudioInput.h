#pragma once

#include "Quorlith/Platform/MediaKit.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The microphone as dictation runs it: one capture that stays open across recognition tasks, with a
// tap that sees every block of 1024 frames on the capture's thread. The capture comes from a maker, so
// tests feed their own. Before the first capture is made, what it needs (the media module, the
// platform's audio backend) is started by a preparer on a worker thread: never on the GUI thread,
// which only learns that it stands.
class AudioInput final : public QObject {
    Q_OBJECT
public:
    using Tap = MediaKit::AudioCapture::Block;
    using CaptureMaker = std::function<std::unique_ptr<MediaKit::AudioCapture>()>;
    // Runs on a worker thread; calls `done` (on any thread) once what the capture needs stands, or
    // could not be started (the maker then gives null).
    using Preparer = std::function<void(std::function<void()> done)>;
    struct Source {
        CaptureMaker make;
        Preparer prepare;  // none: nothing to start first
    };
    static constexpr int framesPerBlock = 1024;

    // `makeCapture` null, or giving null: the microphone never starts.
    explicit AudioInput(CaptureMaker makeCapture, QObject* parent = nullptr);
    explicit AudioInput(Source source, QObject* parent = nullptr);
    ~AudioInput() override;

    // The capture of the media module (null when the module is missing), the module loaded and the
    // audio backend started by the preparer.
    [[nodiscard]] static Source fromMediaKit();

    // Starts the preparer on a worker thread, once; harmless after. A start() before it is done is
    // answered once it is.
    void prepare();
    [[nodiscard]] bool prepared() const { return stage_ == Stage::ready; }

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
    // The preparer is done.
    void preparedChanged();

private:
    enum class Stage { cold, preparing, ready };
    void deliver(const float* frames, int count, int channels, double rate);
    void finishPreparing();

    CaptureMaker makeCapture_;
    Preparer preparer_;
    Stage stage_ = Stage::cold;
    bool startWanted_ = false;
    // Held only here: a worker's answer reaches this input only while it lives.
    std::shared_ptr<AudioInput*> self_ = std::make_shared<AudioInput*>(this);
    std::unique_ptr<MediaKit::AudioCapture> capture_;
    std::mutex tapLock_;
    Tap tap_;
};
