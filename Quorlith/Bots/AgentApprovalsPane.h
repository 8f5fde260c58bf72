#pragma once

#include "Quorlith/Views/ApprovalCardView.h"
#include "Quorlith/Wire/BotRecords.h"

#include <QWidget>

#include <functional>
#include <optional>

class AgentHistoryModel;
class FullHeightListView;
class KeyedRows;
class PaneUnavailable;
class QVBoxLayout;

// The "Approval history" pane of a bot's detail view: the approvals that still wait, as cards the
// owner answers in place, then one row per settled approval. A card that is done asks the view to load
// again (`onCardDone`), so the answered approval moves to the rows.
class AgentApprovalsPane final : public QWidget {
    Q_OBJECT
public:
    AgentApprovalsPane(ApprovalCardNeeds needs, std::function<void()> onCardDone, QWidget* parent = nullptr);

    void present(const std::optional<AgentThreadDetail>& detail);

    // The waiting approvals' cards, in the service's order.
    [[nodiscard]] QList<ApprovalCardView*> cards() const;
    [[nodiscard]] KeyedRows* cardRows() const { return cards_; }
    [[nodiscard]] AgentHistoryModel* settled() const { return model_; }
    [[nodiscard]] FullHeightListView* list() const { return list_; }
    [[nodiscard]] PaneUnavailable* note() const { return note_; }

    static inline const QString emptyTitle = QStringLiteral("No approval history");

private:
    ApprovalCardNeeds needs_;
    std::function<void()> onCardDone_;
    QVBoxLayout* layout_;
    KeyedRows* cards_;
    AgentHistoryModel* model_;
    FullHeightListView* list_;
    PaneUnavailable* note_;
};
