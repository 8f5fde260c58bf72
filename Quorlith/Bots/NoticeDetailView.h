#pragma once

#include "Quorlith/Wire/BotRecords.h"

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

// A notice that belongs to no bot, read-only: its summary with a mark for how it ended, its body lines,
// when it happened and, for an https source, "Open the source". Sends nothing.
class NoticeDetailView final : public QWidget {
    Q_OBJECT
public:
    // `mainBotName` stands for the service's default bot name in the texts; `openLink` opens the source.
    NoticeDetailView(AgentEvent event, QString mainBotName, std::function<void(QUrl)> openLink, QWidget* parent = nullptr);

    // The lines of the "body:" entries (the label in any case), trimmed of spaces and tabs; empty ones dropped.
    [[nodiscard]] static QStringList bodyLines(const std::optional<QStringList>& detail);
    // The source link: only a well-formed address whose scheme is exactly "https".
    [[nodiscard]] static std::optional<QUrl> sourceLink(const std::optional<QString>& evidenceUrl);

    [[nodiscard]] const AgentEvent& event() const { return event_; }
    // "Open the source" (null when the notice has no source link).
    [[nodiscard]] QAbstractButton* sourceButton() const { return source_; }

    static inline const QString navigationTitle = QStringLiteral("quorlith");

Q_SIGNALS:
    void closeRequested();

private:
    AgentEvent event_;
    QAbstractButton* source_ = nullptr;
};
