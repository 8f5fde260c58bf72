#pragma once

#include "Quorlith/Bots/rows/VoiceSampleAudio.h"
#include "Quorlith/Service/API.h"

#include <QObject>
#include <QString>
#include <optional>

// Fetches a short spoken sample of one voice saying the bot's name, plays it, stops it, and gives a
// level for the voice orb while it plays. Idle, loading one voice, or playing one voice; a start always
// stops what was there. Nothing is kept: every play fetches the sample again.
//
// Concurrency: latest wins. Each start is numbered; a fetch or decode that comes back for an older
// start is dropped without a word.
class VoiceSamplePlayer final : public QObject {
    Q_OBJECT
public:
    VoiceSamplePlayer(API api, VoiceSampleAudio& audio, QObject* parent = nullptr);
    ~VoiceSamplePlayer() override;

    [[nodiscard]] const std::optional<QString>& playing() const { return playing_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] const std::optional<QString>& loading() const { return loading_; }

    // Starts the voice's sample, or stops it when that voice is already loading or playing. With a
    // limit, the sample is cut after that many seconds.
    void toggle(const QString& voiceID, const QString& name, std::optional<double> limitSeconds = std::nullopt);
    // Stops whatever loads or plays; the problem stays.
    void stop();
    // The loudness of the playing sample, 0 to 1: (dBFS + 50) / 50. Never waits, never allocates.
    [[nodiscard]] double level() const;

    // "/api/world/ask/voices/<id>/sample?name=<name>", both parts encoded.
    [[nodiscard]] static QString samplePath(const QString& voiceID, const QString& name);
    static inline const QString failedText = QStringLiteral("I could not play that.");

Q_SIGNALS:
    void changed();

private:
    void fetched(int start, std::optional<QByteArray> bytes, QString voiceID, std::optional<double> limitSeconds);
    void fail();
    void ended(int start);
    void setState(std::optional<QString> loading, std::optional<QString> playing);

    API api_;
    VoiceSampleAudio& audio_;
    std::optional<QString> playing_;
    std::optional<QString> problem_;
    std::optional<QString> loading_;
    std::optional<DecodedSample> sample_;
    int start_ = 0;
};
