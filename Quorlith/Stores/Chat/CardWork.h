#pragma once

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>

// A step plan as the person left it: the answers typed to its questions, its steps as edited, and
// whether it ran. It is of one plan (title, questions and steps as the bot wrote them): another plan at
// the same place starts afresh.
struct PlanWork {
    QString title;
    QStringList questions;
    QStringList planSteps;
    QHash<QString, QString> answers;
    QStringList steps;
    bool ran = false;
};

// A card's working data model as the person left it (the options chosen, the text entered); null
// until the card was first edited.
struct CardDraft {
    QJsonValue data;
};

// What a person made on the cards of a conversation's messages, kept beside the chat's store by
// message id, so a row made again (scrolled back into view, after the list's window slid, after a
// rebuild) shows it as it was and a plan that ran cannot run again. Views hold the shared record of
// their piece; the record stays here after the view goes.
class CardWork final {
public:
    // The plan of block `index` of a message, made with the plan's own steps the first time.
    [[nodiscard]] std::shared_ptr<PlanWork> plan(const QString& messageId, qsizetype index, const QString& title,
                                                 const QStringList& questions, const QStringList& steps);
    // The draft of a card (by its surface id) of a message.
    [[nodiscard]] std::shared_ptr<CardDraft> card(const QString& messageId, const QString& surfaceId);
    [[nodiscard]] int size() const { return int(plans_.size() + cards_.size()); }

private:
    QHash<QString, std::shared_ptr<PlanWork>> plans_;
    QHash<QString, std::shared_ptr<CardDraft>> cards_;
};
