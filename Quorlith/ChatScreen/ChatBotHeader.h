#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotMotion.h"
#include "Quorlith/Navigation/Route.h"

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace QLMotion {
struct Animation;
}

class AppModel;
class BotView;
struct BotViewInput;
class QColor;
class QAbstractButton;
class QAction;
class QDialog;
class QLabel;
class QMenu;
class UiKit;

// The bot the chat talks to, at the top of the chat screen: its face (75 points, or a clear space of
// 75 x 77 so the name keeps its place) over its name, with the crown when it is the main bot. A click
// on the name opens the bot's page in a sheet, or the chat settings when no bot is known at all.
// To assistive technology the header is one element, the name: a button named by the bot, with the
// hint, whose press opens the page and whose named action "Settings for this bot" opens the chat
// settings.
//
//        ( face )        75, 2 above
//     Name [crown]       subheadline semibold, 44 high
class ChatBotHeader final : public QWidget {
    Q_OBJECT
public:
    // `present` opens a sheet over the screen.
    ChatBotHeader(UiKit& kit, AppModel& model, std::function<void(const Route&)> present,
                  QWidget* parent = nullptr);

    void setAgentID(std::optional<QString> agentID);
    void setBusy(bool busy);
    void setAttention(std::optional<QPointF> attention);
    void setShowFace(bool shown);
    void setEvent(std::optional<BotEventTrigger> event);

    // What the header shows now.
    [[nodiscard]] QString name() const;
    [[nodiscard]] BotLook look() const;
    [[nodiscard]] QString faceKey() const;
    [[nodiscard]] bool crownShown() const;
    [[nodiscard]] bool faceShown() const { return showFace_; }
    [[nodiscard]] BotView* face() const { return face_; }
    [[nodiscard]] QAbstractButton* nameButton() const { return nameButton_; }

    // A click on the name: the bot's page, or the chat settings when no bot id is known.
    void open();
    // The named accessibility action "Settings for this bot".
    void openSettings();
    // The header's menu, which holds "Settings for this bot", under the name; one at a time.
    void showMenu(std::optional<QPoint> at = std::nullopt);
    [[nodiscard]] QMenu* menu() const;

    static inline const QString hint = QStringLiteral("Opens my page");
    static inline const QString settingsAction = QStringLiteral("Settings for this bot");
    static constexpr int faceSize = 75;

protected:
    // The Menu key or Shift+F10 on the name opens the menu ("Settings for this bot"), as a right
    // click does.
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();
    void refreshFace();
    [[nodiscard]] BotViewInput faceInput() const;
    [[nodiscard]] std::optional<QString> knownAgentId() const;
    // The header's small state changes (the face coming and going, another name) move on it.
    [[nodiscard]] static QLMotion::Animation changeMotion();
    // The window's colour, which the face paints behind itself while it stands still.
    [[nodiscard]] std::function<QColor()> backdrop();
    void backdropWhenSettled();

    UiKit& kit_;
    AppModel& model_;
    std::function<void(const Route&)> present_;
    std::optional<QString> agentID_;
    bool busy_ = false;
    std::optional<QPointF> attention_;
    bool showFace_ = true;
    std::optional<BotEventTrigger> event_;

    QWidget* faceSlot_ = nullptr;
    BotView* face_ = nullptr;
    QAbstractButton* nameButton_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QWidget* crown_ = nullptr;
    QAction* settings_ = nullptr;
    QPointer<QMenu> menu_;
};
