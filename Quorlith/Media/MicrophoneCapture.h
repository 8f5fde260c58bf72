#pragma once

#include "Quorlith/Platform/MediaKit.h"

#include <QObject>

#include <functional>
#include <memory>

class QMediaDevices;
class QThread;
class CaptureReader;
struct CaptureGate;

// The default microphone through Qt Multimedia: a QAudioSource in float samples on a thread of its own,
// cut into blocks of the asked size before they go to the callback. The device is opened and closed on
// that thread; the GUI thread never waits for it.
class MicrophoneCapture final : public QObject, public MediaKit::AudioCapture {
    Q_OBJECT
public:
    MicrophoneCapture();
    ~MicrophoneCapture() override;

    void start(int channels, int framesPerBlock, Block block, std::function<void(bool)> opened) override;
    void stop() override;
    [[nodiscard]] bool isRunning() const override;
    [[nodiscard]] int channels() const override { return channels_; }
    [[nodiscard]] double rate() const override { return rate_; }
    void setInputsChanged(std::function<void()> changed) override;

private:
    void answer(int generation, bool ok, int inputChannels, double inputRate);

    QMediaDevices* devices_;
    std::function<void()> changed_;
    QThread* thread_ = nullptr;
    CaptureReader* reader_ = nullptr;
    std::shared_ptr<CaptureGate> gate_;
    std::function<void(bool)> opened_;
    int generation_ = 0;
    bool running_ = false;
    int channels_ = 0;
    double rate_ = 0;
};
