#pragma once

#include <QObject>
#include <QString>

#include <optional>

class SpeechEngine;

// The one read-aloud player of a window's chats: at most one reply is read at a time, and every row
// can tell whether it is the one being read.
class Speaker final : public QObject {
    Q_OBJECT
public:
    explicit Speaker(SpeechEngine& engine, QObject* parent = nullptr);

    // The id of the message being read; none when silent.
    [[nodiscard]] const std::optional<QString>& speaking() const { return speaking_; }
    // Stops when this message is being read; otherwise stops whatever was read and reads this one.
    void toggle(const QString& id, const QString& text);

Q_SIGNALS:
    void speakingChanged();

private:
    void setSpeaking(std::optional<QString> id);

    SpeechEngine& engine_;
    std::optional<QString> speaking_;
};
