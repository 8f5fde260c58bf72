/*
 * Takes one sample at a time through fetch, decode and play, with start_ as the number that ties
 * the steps together. toggle() begins a start, fetched() checks the bytes and has them decoded,
 * and the decode callback plays the result. stop() raises start_, so a step still under way finds
 * its number out of date and does nothing.
 */
#include "Quorlith/Bots/rows/VoiceSamplePlayer.h"

#include <QPointer>
#include <QTimer>
#include <cmath>

VoiceSamplePlayer::VoiceSamplePlayer(API api, VoiceSampleAudio& audio, QObject* parent)
    : QObject(parent), api_(std::move(api)), audio_(audio) {}

// Stops the audio directly, not through stop(), so no changed() goes out during destruction. The
// audio has to outlive the player; BotVoicePage declares its audio before its player, which gives
// that order.
VoiceSamplePlayer::~VoiceSamplePlayer() { audio_.stop(); }

QString VoiceSamplePlayer::samplePath(const QString& voiceID, const QString& name) {
    return QStringLiteral("/api/world/ask/voices/") + API::encodePathSegment(voiceID) + QStringLiteral("/sample?name=") +
           API::encodeQueryValue(name);
}

void VoiceSamplePlayer::setState(std::optional<QString> loading, std::optional<QString> playing) {
    // Without a real change there is no signal, so stop() on an idle player is silent.
    if (loading_ == loading && playing_ == playing) return;
    loading_ = std::move(loading);
    playing_ = std::move(playing);
    Q_EMIT changed();
}

void VoiceSamplePlayer::stop() {
    ++start_;  // whatever is on its way for an earlier start is dropped
    audio_.stop();
    sample_.reset();
    setState(std::nullopt, std::nullopt);
}

void VoiceSamplePlayer::toggle(const QString& voiceID, const QString& name, std::optional<double> limitSeconds) {
    if (playing_ == voiceID || loading_ == voiceID) {
        stop();
        return;
    }
    stop();
    if (problem_) {
        problem_.reset();
        Q_EMIT changed();
    }
    setState(voiceID, std::nullopt);
    // The lambda captures nothing because the coroutine can outlive the lambda object; parameters
    // are copied into the coroutine's own frame. The QPointer turns null if the player is deleted
    // during the request.
    [](QPointer<VoiceSamplePlayer> self, API api, QString path, int start, QString voiceID,
       std::optional<double> limit) -> QCoro::Task<> {
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await api.requestData(QStringLiteral("GET"), path, 20);
        } catch (...) {
        }
        if (self) self->fetched(start, std::move(bytes), voiceID, limit);
    }(this, api_, samplePath(voiceID, name), start_, voiceID, limitSeconds);
}

void VoiceSamplePlayer::fail() {
    // Idle comes first: listeners may hear changed() twice, and problem_ is set only by the
    // second.
    setState(std::nullopt, std::nullopt);
    problem_ = failedText;
    Q_EMIT changed();
}

void VoiceSamplePlayer::fetched(int start, std::optional<QByteArray> bytes, QString voiceID,
                                std::optional<double> limitSeconds) {
    if (start != start_) return;  // stopped or replaced meanwhile: nothing to say
    if (!bytes || bytes->size() > 10 * 1024 * 1024) {
        fail();
        return;
    }
    QPointer<VoiceSamplePlayer> self(this);
    audio_.decode(std::move(*bytes), [self, start, voiceID, limitSeconds](std::optional<DecodedSample> sample) {
        if (!self || start != self->start_) return;
        if (!sample) {
            self->fail();
            return;
        }
        self->sample_ = std::move(sample);
        // The end callback carries its start number, so a late call for an older sample can't
        // clear a newer one.
        if (!self->audio_.play(*self->sample_, [self, start] {
                if (self) self->ended(start);
            })) {
            self->sample_.reset();
            self->fail();
            return;
        }
        self->setState(std::nullopt, voiceID);
        if (limitSeconds) {
            // A limit of 2.0 fires after 2000 ms. A sample that ended by itself leaves start_
            // unchanged but clears playing_, so both are tested.
            QTimer::singleShot(int(*limitSeconds * 1000), self, [self, start] {
                if (self && start == self->start_ && self->playing_) self->stop();
            });
        }
    });
}

void VoiceSamplePlayer::ended(int start) {
    if (start != start_) return;
    sample_.reset();
    setState(std::nullopt, std::nullopt);
}

double VoiceSamplePlayer::level() const {
    if (!playing_ || !sample_ || sample_->envelope.empty()) return 0;
    const qint64 index = audio_.playedMs() / DecodedSample::envelopeStepMs;
    if (index < 0 || size_t(index) >= sample_->envelope.size()) return 0;
    // Maps -50 to 0 dBFS onto 0 to 1: -25 gives 0.5. Silence stays at -inf and becomes 0 below.
    const double level = (double(sample_->envelope[size_t(index)]) + 50.0) / 50.0;
    if (!(level > 0)) return 0;  // also a NaN
    return std::min(level, 1.0);
}
