#pragma once

#include "Quorlith/VoiceCore/Input/AudioInput.h"
#include "Quorlith/VoiceCore/Input/SampleRing.h"
#include "Quorlith/VoiceCore/Input/FrequencyAnalyser.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The microphone meter of the voice package: the default input (two channels when it has them) kept in
// a left and a right sample ring, every block handed to registered handlers, and on request a level,
// sample blocks, an analysed block or a stereo frame. The capture's thread only copies into the rings
// (each under its own lock, never two at once) and allocates nothing; readers copy out under one lock
// at a time and analyse outside it.
class VoiceMeter final : public QObject {
    Q_OBJECT
public:
    enum class MeterError { permissionDenied, noInput, engineFailed };
    // One block as the capture gave it: interleaved frames.
    struct Buffer {
        const float* frames = nullptr;
        int count = 0;
        int channels = 0;
        double rate = 0;
    };
    using Handler = std::function<void(const Buffer&)>;
    struct StereoSamples {
        std::vector<float> left;
        std::vector<float> right;
        double rate = 0;
    };
    static constexpr int ringCapacity = 262144;

    // `allowed` asks for microphone access (empty: allowed, as the desktop asks none).
    explicit VoiceMeter(AudioInput::CaptureMaker makeCapture, std::function<bool()> allowed = {}, QObject* parent = nullptr);
    ~VoiceMeter() override;

    // Opens the input without waiting for the device; `answered` gets no error once it runs (at once
    // when it runs already), or the error when it cannot. A stop() before the answer drops it.
    void start(std::function<void(std::optional<MeterError>)> answered);
    void stop();

    QUuid addHandler(Handler handler);
    void removeHandler(const QUuid& id);

    [[nodiscard]] bool isRunning() const { return running_; }
    [[nodiscard]] bool isStereo() const { return stereo_; }
    [[nodiscard]] const std::optional<QString>& stereoInput() const { return stereoInput_; }
    // Below 0, every stereo frame comes mirrored (left and right exchanged).
    void setChannelSign(double sign) { channelSign_ = sign; }

    // The RMS of the newest 1024 samples of the left channel; 0 with none.
    [[nodiscard]] double level() const;
    // The newest `seconds` of the left channel; a duration that is not a positive finite number gives
    // an empty block.
    [[nodiscard]] SampleRing::Block samples(double seconds) const;
    // The same span of both channels, ending at the same sample.
    [[nodiscard]] StereoSamples stereoSamples(double seconds) const;
    // The newest 1024 samples analysed (advances the analyser's smoothing); none before 1024 came.
    [[nodiscard]] std::optional<AnalysedBlock> analyse();
    [[nodiscard]] double analysedLevel();
    // None for a mono input.
    [[nodiscard]] std::optional<StereoFrame> stereoFrame();

    [[nodiscard]] SampleRing& left() { return left_; }
    [[nodiscard]] SampleRing& right() { return right_; }
    [[nodiscard]] FrequencyAnalyser& analyser() { return analyser_; }

    // What the capture's thread does with each block (public for a source that is not a capture).
    void receive(const float* frames, int count, int channels, double rate);

Q_SIGNALS:
    // isRunning, isStereo or stereoInput changed.
    void changed();

private:
    // The capture answered that it opened: checks it has an input and starts the rings.
    std::optional<MeterError> opened();
    void set(bool running, bool stereo);
    [[nodiscard]] int sampleCount(double seconds, double rate) const;

    AudioInput::CaptureMaker makeCapture_;
    std::function<bool()> allowed_;
    std::unique_ptr<MediaKit::AudioCapture> capture_;
    bool running_ = false;
    int starts_ = 0;  // numbers the starts, so a stopped one's late answer is dropped
    bool stereo_ = false;
    std::optional<QString> stereoInput_;
    SampleRing left_{ringCapacity};
    SampleRing right_{ringCapacity};
    FrequencyAnalyser analyser_{1024};
    std::atomic<bool> stereoFlag_{false};
    std::atomic<double> channelSign_{1.0};
    // The capture thread's scratch for one channel, allocated once.
    std::array<float, 1024> scratch_{};

    struct Entry {
        QUuid id;
        Handler handler;
    };
    std::mutex handlersLock_;
    // Replaced whole on every change, so the capture's thread takes a reference and calls outside the
    // lock without copying a list.
    std::shared_ptr<const std::vector<Entry>> handlers_ = std::make_shared<const std::vector<Entry>>();
};
