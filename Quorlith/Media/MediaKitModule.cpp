// The media module's one export: the kit that makes its charts, videos, speech, sample audio and microphone capture.

#include "Quorlith/Media/ChartMaker.h"
#include "Quorlith/Media/MicrophoneCapture.h"
#include "Quorlith/Media/SampleOutput.h"
#include "Quorlith/Media/SpeechOutput.h"
#include "Quorlith/Media/VideoOutput.h"

#include <QCoreApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QThread>

namespace {

// Holds nothing: every object it makes belongs to its caller (or to the widget parent given); the
// audio backend it starts lives on the media thread.
class MediaKitModule final : public MediaKit {
public:
    std::unique_ptr<Speech> makeSpeech(std::function<void()> finished) override {
        return std::make_unique<SpeechOutput>(std::move(finished));
    }
    Video* makeVideo(QWidget* parent) override { return new VideoOutput(parent); }
    std::unique_ptr<SampleAudio> makeSampleAudio() override { return std::make_unique<SampleOutput>(); }
    QWidget* makeChart(const Chart& chart, QWidget* parent) override { return ChartMaker::make(chart, parent); }
    std::unique_ptr<AudioCapture> makeAudioCapture() override { return std::make_unique<MicrophoneCapture>(); }
    void startAudio(std::function<void()> done) override {
        // One media thread for the process; its object stays reachable to the end. The thread is ended
        // and joined as the application object ends (a post routine, which also runs where the event
        // loop never ran or never emitted aboutToQuit), so it is not left running while the process exits.
        static QThread* const thread = [] {
            auto* made = new QThread;
            made->setObjectName(QStringLiteral("media"));
            made->start();
            qAddPostRoutine([] {
                thread->quit();
                thread->wait();
            });
            return made;
        }();
        static QObject* const media = [] {
            auto* anchor = new QObject;
            anchor->moveToThread(thread);
            return anchor;
        }();
        QMetaObject::invokeMethod(
            media,
            [done = std::move(done)] {
                // The first list of devices starts the backend and reaches the sound server.
                (void)QMediaDevices::audioInputs();
                if (done) done();
            },
            Qt::QueuedConnection);
    }
};

}

extern "C" Q_DECL_EXPORT MediaKit* quorlith_media_kit(int version) {
    // A constant without members: it has nothing to tear down when the process ends.
    static MediaKitModule kit;
    return version == MediaKit::version ? &kit : nullptr;
}
