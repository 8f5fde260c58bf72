#pragma once

#include "Quorlith/Platform/PcmFormat.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QUrl;
class QWidget;

// What the application needs of Qt Charts, Qt Multimedia and Qt TextToSpeech, made by the media module
// (Quorlith/Media), which MediaKitLoader loads the first time a chart, a video, a read-aloud reply, a
// voice sample or the microphone needs it: the executable does not link those libraries, so a launch does not map them.
//
// Everything here is an abstract class or a plain record, and calls cross into the module through the
// vtables only. The module's objects are made and deleted inside the module; they live on the GUI thread.
// A change to this header that moves a function or a field must raise `version`.
class MediaKit {
public:
    static constexpr int version = 5;
    // The one function the module exports: the kit for this version of the header, or null for another.
    static constexpr const char* entryName = "quorlith_media_kit";
    using Entry = MediaKit* (*)(int version);

    // Reads text aloud with the desktop's default voice, rate, pitch and volume.
    class Speech {
    public:
        virtual ~Speech() = default;
        virtual void say(const QString& text) = 0;
        // Ends the utterance at once; the finished call is not made for it.
        virtual void stop() = 0;
    };

    // A video view with its player. The widget is the view itself, owned by the parent it was made with;
    // a click on it plays or pauses.
    class Video {
    public:
        [[nodiscard]] virtual QWidget* widget() = 0;
        // Loads the address without starting to play.
        virtual void setSource(const QUrl& url) = 0;
        virtual void pause() = 0;

    protected:
        ~Video() = default;
    };

    // Decoded PCM and its layout.
    struct Pcm {
        QByteArray data;
        PcmFormat format;
    };

    // Decodes sound files in memory and plays PCM on the default output.
    class SampleAudio {
    public:
        virtual ~SampleAudio() = default;
        // Calls `done` on the GUI thread with the PCM, or with none when the bytes are no audio the
        // system can read. A later decode or stop() drops an earlier one.
        virtual void decode(QByteArray bytes, std::function<void(std::optional<Pcm>)> done) = 0;
        // False when it cannot play (no output device, a format the device refuses). `ended` is called
        // on the GUI thread when the PCM has played to its end, not after stop().
        virtual bool play(const Pcm& pcm, std::function<void()> ended) = 0;
        virtual void stop() = 0;
        // How far the playing PCM has got, in milliseconds. Must not allocate.
        [[nodiscard]] virtual qint64 playedMs() const = 0;
    };

    // The default microphone, read on a thread of its own. Blocks of interleaved float frames go to the
    // callback on that thread as they come; it must return quickly and must not allocate.
    class AudioCapture {
    public:
        using Block = std::function<void(const float* frames, int count, int channels, double rate)>;
        virtual ~AudioCapture() = default;
        // Opens the default input with at most `channels` channels (2 asks for stereo when the device
        // has it) at the device's own rate, in blocks of `framesPerBlock` frames, without waiting for
        // the device: `opened` is called on the GUI thread (at once, or later) with true once blocks
        // will come, false when no input opens. A running capture is stopped first; a stop() or a newer
        // start before the answer drops it (its `opened` is never called).
        virtual void start(int channels, int framesPerBlock, Block block, std::function<void(bool)> opened) = 0;
        // Returns when no more blocks come (at most a block under way is waited for, never the device).
        virtual void stop() = 0;
        [[nodiscard]] virtual bool isRunning() const = 0;
        // The open input's channels and rate (once a start answered true; 0 before).
        [[nodiscard]] virtual int channels() const = 0;
        [[nodiscard]] virtual double rate() const = 0;
        // Called on the GUI thread when an input comes or goes or the default one changes.
        virtual void setInputsChanged(std::function<void()> changed) = 0;
    };

    // A chart as the application has worked it out: the module only draws it. Categories along the
    // bottom, values up the left, no legend, no background, no margins.
    struct Chart {
        enum class Kind { bars, line };
        Kind kind = Kind::line;
        QString accessibleName;
        QStringList labels;
        // Bars: per label, the value at or above zero (else 0) and the value below zero (else 0),
        // stacked so a bar below zero takes the falling colour whatever the mood.
        QList<double> rising;
        QList<double> falling;
        QColor risingColor;
        QColor fallingColor;
        // The outline of one bar, given the rectangle it spans from zero to its value (empty: the
        // rectangle itself). Bars are painted in that outline over the plot area.
        std::function<QPainterPath(const QRectF&)> barShape;
        // Line: the curve as drawn (x is the label's index), with an area under it down to zero whose
        // fill fades from `fillTop` to `fillBottom`.
        QList<QPointF> curve;
        QColor lineColor;
        qreal lineWidth = 2;
        QColor fillTop;
        QColor fillBottom;
        // The value axis spans at least low...high, widened to nice numbers.
        double low = 0;
        double high = 1;
        QColor axisLabelColor;
        QFont axisLabelFont;
        QColor gridColor;
        int height = 160;
    };

    [[nodiscard]] virtual std::unique_ptr<Speech> makeSpeech(std::function<void()> finished) = 0;
    [[nodiscard]] virtual Video* makeVideo(QWidget* parent) = 0;
    [[nodiscard]] virtual std::unique_ptr<SampleAudio> makeSampleAudio() = 0;
    // The chart's widget, owned by `parent`.
    [[nodiscard]] virtual QWidget* makeChart(const Chart& chart, QWidget* parent) = 0;
    [[nodiscard]] virtual std::unique_ptr<AudioCapture> makeAudioCapture() = 0;
    // Starts the platform's audio backend (its connection to the sound server and its list of devices)
    // on the module's media thread, which keeps running until the application quits so the backend's
    // own queued work (a reconnect to a restarted sound server) goes on; a capture made afterwards finds
    // it standing. `done` is called on that thread once it stands. Any thread may call this.
    virtual void startAudio(std::function<void()> done) = 0;

protected:
    ~MediaKit() = default;
};
