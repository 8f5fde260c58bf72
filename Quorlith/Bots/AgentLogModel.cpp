#include "Quorlith/Bots/AgentLogModel.h"

#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"

AgentLogModel::Icon AgentLogModel::icon(const AgentEvent& event) {
    if (event.outcome == QStringLiteral("failed")) return {"exclamationmark.circle.fill", AgentFigures::Tint::red};
    if (event.outcome == QStringLiteral("pending")) return {"circle.dotted", AgentFigures::Tint::blue};
    if (event.actionClass == QStringLiteral("handoff")) return {"arrow.triangle.branch", AgentFigures::Tint::green};
    return {"checkmark.circle.fill", AgentFigures::Tint::green};
}

QString AgentLogModel::costText(double usd, const QLocale& locale) { return LocaleText::usd(usd, locale); }

AgentLogModel::AgentLogModel(QObject* parent) : KeyedListModel(parent) {}

void AgentLogModel::setEvents(QList<AgentEvent> events) {
    // The first fill resets; later loads tell the events that came, went or changed, so the list keeps
    // its current row and scroll. An event without an id is known by its time and summary.
    if (!filled_) {
        filled_ = true;
        beginResetModel();
        events_ = std::move(events);
        endResetModel();
        return;
    }
    applyRows(events_, std::move(events), [](const AgentEvent& event) {
        return event.id.isEmpty() ? event.at + QLatin1Char('\n') + event.summary : event.id;
    });
}

void AgentLogModel::setNow(std::optional<QDateTime> now) { now_ = std::move(now); }

int AgentLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(events_.size()); }

QVariant AgentLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= events_.size()) return {};
    const AgentEvent& event = events_.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return event.summary;
    case DetailRole: return event.detail.value_or(QStringList());
    case TimeRole: return relativeDateText(event.at, now_.value_or(QDateTime::currentDateTimeUtc()));
    case CostRole: return event.estimatedCostUsd ? costText(*event.estimatedCostUsd) : QString();
    case IconRole: return icon(event).symbol.toString();
    case TintRole: return int(icon(event).tint);
    case Qt::AccessibleTextRole: return event.summary;
    case Qt::AccessibleDescriptionRole: {
        // The rest of what the row shows, in its order: the detail lines, the time and the cost.
        QStringList said = event.detail.value_or(QStringList());
        for (const QString& part : {data(index, TimeRole).toString(), data(index, CostRole).toString()})
            if (!part.isEmpty()) said << part;
        return said.join(QStringLiteral(". "));
    }
    default: return {};
    }
}
