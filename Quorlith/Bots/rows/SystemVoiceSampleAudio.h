#pragma once

#include "Quorlith/Bots/rows/VoiceSampleAudio.h"
#include "Quorlith/Platform/MediaKit.h"

#include <memory>

// The system's sample audio, from the media module (loaded at the first sample): the system's decoder
// over the bytes in memory, the default output to play. No output device (a headless machine), or no
// module, means a sample cannot play.
class SystemVoiceSampleAudio final : public VoiceSampleAudio {
public:
    ~SystemVoiceSampleAudio() override;

    void decode(QByteArray bytes, std::function<void(std::optional<DecodedSample>)> done) override;
    bool play(const DecodedSample& sample, std::function<void()> ended) override;
    void stop() override;
    [[nodiscard]] qint64 playedMs() const override;

private:
    std::unique_ptr<MediaKit::SampleAudio> audio_;
    bool tried_ = false;
};
