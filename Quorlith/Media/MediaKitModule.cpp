// The media module's one export: the kit that makes its charts, videos, speech, sample audio and microphone capture.

#include "Quorlith/Media/ChartMaker.h"
#include "Quorlith/Media/MicrophoneCapture.h"
#include "Quorlith/Media/SampleOutput.h"
#include "Quorlith/Media/SpeechOutput.h"
#include "Quorlith/Media/VideoOutput.h"

namespace {

// Holds nothing: every object it makes belongs to its caller (or to the widget parent given).
class MediaKitModule final : public MediaKit {
public:
    std::unique_ptr<Speech> makeSpeech(std::function<void()> finished) override {
        return std::make_unique<SpeechOutput>(std::move(finished));
    }
    Video* makeVideo(QWidget* parent) override { return new VideoOutput(parent); }
    std::unique_ptr<SampleAudio> makeSampleAudio() override { return std::make_unique<SampleOutput>(); }
    QWidget* makeChart(const Chart& chart, QWidget* parent) override { return ChartMaker::make(chart, parent); }
    std::unique_ptr<AudioCapture> makeAudioCapture() override { return std::make_unique<MicrophoneCapture>(); }
};

}

extern "C" Q_DECL_EXPORT MediaKit* quorlith_media_kit(int version) {
    // A constant without members: it has nothing to tear down when the process ends.
    static MediaKitModule kit;
    return version == MediaKit::version ? &kit : nullptr;
}
