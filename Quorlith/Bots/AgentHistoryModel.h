#pragma once

#include "Quorlith/Bots/AgentFigures.h"
#include "Quorlith/Design/SymbolName.h"
#include "Quorlith/Stores/KeyedListModel.h"
#include "Quorlith/Wire/ApprovalRecords.h"

#include <QDateTime>
#include <QList>

// The settled approvals of a bot's approval history, one row each, in the service's order: a mark,
// the title, the decision word and when it was decided.
class AgentHistoryModel final : public KeyedListModel<Approval> {
    Q_OBJECT
public:
    enum Role {
        WordRole = Qt::UserRole + 1,  // QString: "Approved", "Skipped", else the status capitalised
        TimeRole,                     // QString: relative words of decidedAt, else createdAt ("" unreadable)
        IconRole,                     // QString: the mark's symbol name
        TintRole,                     // int: AgentFigures::Tint of the mark
    };

    // The decision word of a status, compared exactly.
    [[nodiscard]] static QString decisionWord(const QString& status);
    struct Mark {
        SymbolName symbol;
        AgentFigures::Tint tint;
        friend bool operator==(const Mark&, const Mark&) = default;
    };
    [[nodiscard]] static Mark mark(const QString& status);
    // The time an approval's row shows: when it was decided, else when it was asked.
    [[nodiscard]] static QString timeText(const Approval& approval, const QDateTime& now = QDateTime::currentDateTimeUtc());

    explicit AgentHistoryModel(QObject* parent = nullptr);

    void setApprovals(QList<Approval> approvals);
    [[nodiscard]] const QList<Approval>& approvals() const { return approvals_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<Approval> approvals_;
    bool filled_ = false;
};
