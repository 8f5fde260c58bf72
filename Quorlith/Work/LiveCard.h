#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Design/SymbolName.h"

#include <QStringList>
#include <QWidget>
#include <optional>

class BotView;
class DesktopSettings;
class QLabel;
class QLText;
class UiKit;

// Where a bot's piece of work stands.
enum class LiveCardState { pending, working, done, failed, expired };

// The words a state is read out with ("needs your answer", "working", ...).
[[nodiscard]] QString liveCardStateWords(LiveCardState state);
// The symbol of a state's line when the card names none.
[[nodiscard]] SymbolName liveCardStateSymbol(LiveCardState state);

// A bot's card in the chat: the bot's face and name, the card's title, one line with a symbol, and the
// card's own content under them. Read out as "<bot>, <state words>, <title>".
class LiveCard final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        LiveCardState state = LiveCardState::pending;
        QString botName;
        BotLook botLook;
        QString botKey;
        QString title;
        QString line;
        std::optional<SymbolName> lineSymbol;
        bool startsSettled = false;
        QStringList logos;
    };

    // The card takes `content` as its child.
    LiveCard(UiKit& kit, Look look, QWidget* content, QWidget* parent = nullptr);

    [[nodiscard]] const Look& look() const { return look_; }
    // Takes a new look in place: the bot's face and name, the state, the title and the line's words.
    // The logos, and whether the card has a line at all, stay as the card was made.
    void setLook(Look look);
    [[nodiscard]] QWidget* content() const { return content_; }
    [[nodiscard]] QString accessibleLabel() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DesktopSettings& desktop_;
    Look look_;
    QWidget* content_;
    BotView* bot_ = nullptr;
    QLText* name_ = nullptr;
    QLText* title_ = nullptr;
    QLabel* lineSymbol_ = nullptr;
    QLText* lineText_ = nullptr;
};
