#pragma once

#include "Quorlith/Platform/MediaKit.h"

#include <QObject>

#include <memory>

class QMediaDevices;
class QThread;
class CaptureReader;

// The default microphone through Qt Multimedia: a QAudioSource in float samples on a thread of its own,
// cut into blocks of the asked size before they go to the callback.
class MicrophoneCapture final : public QObject, public MediaKit::AudioCapture {
    Q_OBJECT
public:
    MicrophoneCapture();
    ~MicrophoneCapture() override;

    bool start(int channels, int framesPerBlock, Block block) override;
    void stop() override;
    [[nodiscard]] bool isRunning() const override;
    [[nodiscard]] int channels() const override { return channels_; }
    [[nodiscard]] double rate() const override { return rate_; }
    void setInputsChanged(std::function<void()> changed) override;

private:
    QMediaDevices* devices_;
    std::function<void()> changed_;
    QThread* thread_ = nullptr;
    CaptureReader* reader_ = nullptr;
    int channels_ = 0;
    double rate_ = 0;
};
