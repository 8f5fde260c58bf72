#pragma once

#include "Quorlith/Bots/rows/BotChatHandOver.h"
#include "Quorlith/Wire/BotPageRecords.h"

#include <QWidget>

// "My work": one item of the bot's recent work, and "Ask me about it", which hands the item over to
// the chat as the start of a question.
class BotWorkPage final : public QWidget {
    Q_OBJECT
public:
    BotWorkPage(BotPageView::Work work, QString botID, BotChatHandOver handOver, QWidget* parent = nullptr);

    void askAboutIt();
    // About "<title>": , ready for the question.
    [[nodiscard]] static QString draftFor(const QString& title);

private:
    BotPageView::Work work_;
    QString botID_;
    BotChatHandOver handOver_;
};
