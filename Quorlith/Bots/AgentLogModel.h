#pragma once

#include "Quorlith/Bots/AgentFigures.h"
#include "Quorlith/Design/SymbolName.h"
#include "Quorlith/Stores/KeyedListModel.h"
#include "Quorlith/Wire/BotRecords.h"

#include <QDateTime>
#include <QList>
#include <QLocale>

// The rows of a bot's logs: one per event, in the order the service sent them. The model only renders:
// the detail view loads the events and hands them over.
class AgentLogModel final : public KeyedListModel<AgentEvent> {
    Q_OBJECT
public:
    enum Role {
        DetailRole = Qt::UserRole + 1,  // QStringList: the event's detail lines
        TimeRole,                       // QString: relative time words ("" when unreadable)
        CostRole,                       // QString: the cost in dollars ("" without a cost)
        IconRole,                       // QString: the outcome symbol's name
        TintRole,                       // int: AgentFigures::Tint of the symbol
    };

    struct Icon {
        SymbolName symbol;
        AgentFigures::Tint tint;
        friend bool operator==(const Icon&, const Icon&) = default;
    };
    // The first rule that matches: "failed" outcome, "pending" outcome, "handoff" action class, else a
    // check mark. Texts are compared exactly.
    [[nodiscard]] static Icon icon(const AgentEvent& event);
    // The cost in dollars at the currency's usual fraction digits, in the given locale.
    [[nodiscard]] static QString costText(double usd, const QLocale& locale = QLocale());

    explicit AgentLogModel(QObject* parent = nullptr);

    void setEvents(QList<AgentEvent> events);
    [[nodiscard]] const QList<AgentEvent>& events() const { return events_; }
    // Time words are worked out relative to this moment (the current time by default).
    void setNow(std::optional<QDateTime> now);

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<AgentEvent> events_;
    bool filled_ = false;
    std::optional<QDateTime> now_;
};
