#pragma once

#include "Quorlith/Wire/BotRecords.h"

#include <QWidget>

#include <optional>

class AgentLogModel;
class FullHeightListView;
class PaneUnavailable;
class QVBoxLayout;

// The "Logs" pane of a bot's detail view: one row per event (outcome symbol, summary, detail lines,
// time and cost), or the not-on-your-team note, or "No logs yet". It shows what the view loaded.
class AgentLogsPane final : public QWidget {
    Q_OBJECT
public:
    explicit AgentLogsPane(QWidget* parent = nullptr);

    // The loaded thread (none before the first good load) and whether the service said it is gone.
    void present(const std::optional<AgentThreadDetail>& detail, bool missing);

    [[nodiscard]] AgentLogModel* model() const { return model_; }
    [[nodiscard]] FullHeightListView* list() const { return list_; }
    // The note shown in place of rows (null while rows or nothing show).
    [[nodiscard]] PaneUnavailable* note() const { return note_; }

    static inline const QString missingTitle = QStringLiteral("This bot is not on your team");
    static inline const QString missingDescription = QStringLiteral("It may have been removed.");
    static inline const QString emptyTitle = QStringLiteral("No logs yet");
    static inline const QString emptyDescription = QStringLiteral("What this bot does shows up here.");

private:
    void setNote(PaneUnavailable* note);

    QVBoxLayout* layout_;
    AgentLogModel* model_;
    FullHeightListView* list_;
    PaneUnavailable* note_ = nullptr;
};
