/*
 * Passes decoding and playback on to the media module's sample audio, which the first decode()
 * asks for. Until that has succeeded audio_ is null, and play() returns false, stop() does nothing
 * and playedMs() is 0.
 */
#include "Quorlith/Bots/rows/SystemVoiceSampleAudio.h"

#include "Quorlith/Platform/MediaKitLoader.h"

SystemVoiceSampleAudio::~SystemVoiceSampleAudio() { stop(); }

void SystemVoiceSampleAudio::decode(QByteArray bytes, std::function<void(std::optional<DecodedSample>)> done) {
    if (!tried_) {
        // Set before the attempt, so a module that could not be had is not asked for again by this
        // object.
        tried_ = true;
        if (MediaKit* kit = MediaKitLoader::kit()) audio_ = kit->makeSampleAudio();
    }
    if (!audio_) {
        // Nothing here can decode: the sample cannot play, as on a machine without sound.
        done(std::nullopt);
        return;
    }
    audio_->decode(std::move(bytes), [done](std::optional<MediaKit::Pcm> pcm) {
        if (!pcm) {
            done(std::nullopt);
            return;
        }
        DecodedSample sample;
        // The envelope has to be made before the next line moves the PCM bytes away.
        sample.envelope = DecodedSample::envelopeOf(pcm->data, pcm->format);
        sample.pcm = std::move(pcm->data);
        sample.format = pcm->format;
        done(std::move(sample));
    });
}

bool SystemVoiceSampleAudio::play(const DecodedSample& sample, std::function<void()> ended) {
    // The PCM is shared, not copied: QByteArray is implicitly shared.
    return audio_ && audio_->play(MediaKit::Pcm{sample.pcm, sample.format}, std::move(ended));
}

void SystemVoiceSampleAudio::stop() {
    if (audio_) audio_->stop();
}

qint64 SystemVoiceSampleAudio::playedMs() const { return audio_ ? audio_->playedMs() : 0; }
