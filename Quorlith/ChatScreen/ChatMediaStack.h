#pragma once

#include "Quorlith/ChatScreen/ChatMediaPlayer.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/ChatRecords.h"

#include <QWidget>
#include <optional>

class ContinuousTimer;
class KeyedRows;
class LowPower;
class UiKit;
class MediaSaver;
class QLabel;
class QVBoxLayout;

// The media under one message: its items, and while a media job still makes them, a "making" line;
// the job is asked at growing waits (2 s, then half as long again, at most 15 s) until media arrive or
// its status settles. A message that already carries media never asks.
class ChatMediaStack final : public QWidget {
    Q_OBJECT
public:
    ChatMediaStack(API api, MediaSaver& saver, ChatMediaPlayerMaker makePlayer, QWidget* parent = nullptr);

    void setMessage(const AskThreadMessage& message);
    // The kit gives the making line its thinking orbs, and the power state that stills the media's
    // arrival (none: a line of words only, and the motion runs).
    void setKit(UiKit* kit);

    [[nodiscard]] const QList<ChatMedia>& shownMedia() const { return files_.isEmpty() ? message_.media : files_; }
    [[nodiscard]] bool isMaking() const;
    [[nodiscard]] bool polling() const { return polling_; }
    [[nodiscard]] qint64 currentWaitMs() const { return waitMs_; }
    // The sentence under the stack (making or failed), empty when none shows.
    [[nodiscard]] QString lineText() const;

    static inline const QString makingText = QStringLiteral("Making it. It shows up here when it is done.");

Q_SIGNALS:
    void answered();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startPolling();
    void stopPolling();
    void ask();
    // `arriving`: what an answer of the job brought fades in, and the making line fades out.
    void rebuild(bool arriving = false);
    [[nodiscard]] const LowPower* lowPower() const;

    API api_;
    MediaSaver& saver_;
    ChatMediaPlayerMaker makePlayer_;
    AskThreadMessage message_;
    QList<ChatMedia> files_;
    std::optional<QString> status_;
    std::optional<QString> say_;
    QVBoxLayout* column_ = nullptr;
    UiKit* kit_ = nullptr;
    QWidget* lineRow_ = nullptr;  // the orbs (while making) and the line
    QWidget* orbs_ = nullptr;
    QLabel* line_ = nullptr;
    KeyedRows* mediaRows_ = nullptr;
    ContinuousTimer* timer_ = nullptr;
    qint64 waitMs_ = 0;
    bool polling_ = false;
    int generation_ = 0;
};
