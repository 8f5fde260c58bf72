/*
 * Finds or makes the record kept under a message id joined by '#' to a block index or surface id,
 * and shares its ownership with the caller.
 */
#include "Quorlith/Stores/Chat/CardWork.h"

std::shared_ptr<PlanWork> CardWork::plan(const QString& messageId, qsizetype index, const QString& title,
                                         const QStringList& questions, const QStringList& steps) {
    std::shared_ptr<PlanWork>& kept = plans_[messageId + QLatin1Char('#') + QString::number(index)];
    if (!kept || kept->title != title || kept->questions != questions || kept->planSteps != steps) {
        // A new object, not a reset of the old one: a view still holding the earlier plan's record
        // keeps it unchanged, while answers and `ran` start afresh.
        kept = std::make_shared<PlanWork>();
        kept->title = title;
        kept->questions = questions;
        kept->planSteps = steps;
        kept->steps = steps;
    }
    return kept;
}

std::shared_ptr<CardDraft> CardWork::card(const QString& messageId, const QString& surfaceId) {
    std::shared_ptr<CardDraft>& kept = cards_[messageId + QLatin1Char('#') + surfaceId];
    if (!kept) kept = std::make_shared<CardDraft>();
    return kept;
}
