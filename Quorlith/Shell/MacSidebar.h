#pragma once

#include "Quorlith/Design/ShownWork.h"
#include "Quorlith/Navigation/MacPlace.h"
#include "Quorlith/Wire/BotRecords.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class UiKit;
class AppModel;
class Notices;
class AskStore;
class DeskStatus;
class QAbstractButton;
class QLabel;
class QListWidget;
class QListWidgetItem;
class ServerChats;
class Session;

// The left column of the main window: the main bot, the places, the bots, the recent chats and this
// computer, with Settings pinned below. Every row carries a link ("place:home", "bot:<id>",
// "chat:<id>", "make", "place:computer.mac"); picking a row follows it. Only the main-bot row and the
// place rows ever stay selected: the selection always shows the window's place.
class MacSidebar final : public QWidget {
    Q_OBJECT
public:
    MacSidebar(UiKit& kit, Session& session, AppModel& model, DeskStatus& desk, AskStore& chat, ServerChats& chats,
               Notices& notices, QWidget* parent = nullptr);
    ~MacSidebar() override;

    // The window's place, shown as the selection (none: nothing selected).
    void setPlace(std::optional<MacPlace> place);
    [[nodiscard]] std::optional<MacPlace> place() const { return place_; }
    // A dot on the Mind row: something new was put there that the person has not looked at yet.
    void setMindDot(bool shown);
    [[nodiscard]] bool mindDot() const { return mindDot_; }
    // The selection as a link: "place:" and the place's raw value, or none.
    [[nodiscard]] std::optional<QString> selection() const;
    // Follows a row's link; anything that is not a link does nothing.
    void openLink(const std::optional<QString>& link);
    // Shows the chat and, 0.15 s later, asks it for the bot's conversation (none: the main one).
    void openBotChat(const std::optional<QString>& botId);

    // The bots listed: kind "user" or an id starting "hire-", and a status other than "retired".
    [[nodiscard]] static QList<Agent> listedBots(const QList<Agent>& agents);
    // The chats listed: at most 20, and the main chat's "Earlier" row always among them.
    struct Chat {
        QString id;
        QString title;
        friend bool operator==(const Chat&, const Chat&) = default;
    };
    [[nodiscard]] QList<Chat> recentChats() const;
    [[nodiscard]] static QList<Chat> recentChats(QList<Chat> conversations);
    static constexpr int chatLimit = 20;
    // The delay before the chat screen is asked to act, so it is on screen first.
    static constexpr int noticeDelayMs = 150;

    // For tests and the window: the list, the row of a link, the Settings button.
    [[nodiscard]] QListWidget& list() const { return *list_; }
    [[nodiscard]] QListWidgetItem* itemForLink(const QString& link) const;
    [[nodiscard]] QWidget* rowWidget(const QString& link) const;
    [[nodiscard]] QAbstractButton& settingsButton() const { return *settings_; }
    // The colour beneath a row's content (the window's, under the row's highlight).
    [[nodiscard]] QColor rowBackdrop(const QListWidgetItem* item) const;

Q_SIGNALS:
    // The sidebar asks the window to show a place.
    void placeRequested(MacPlace place);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row;
    void setupContent();
    void rebuild();
    void presentRow(QListWidgetItem* item, const Row& row);
    [[nodiscard]] static QString rowKey(const Row& row);
    [[nodiscard]] QList<Row> rows() const;
    void syncSelection();
    void onSelectionChanged();
    // The chat row's menu (Rename), at a point on the screen; other rows have none.
    void showChatMenu(QListWidgetItem* item, const QPoint& at);
    void updateSettings();
    void request(MacPlace place);

    bool mindDot_ = false;
    UiKit& kit_;
    Session& session_;
    Notices& notices_;
    AppModel& model_;
    DeskStatus& desk_;
    AskStore& chat_;
    ServerChats& chats_;
    std::optional<MacPlace> place_ = MacPlace::chat;
    QListWidget* list_ = nullptr;
    // Where the pointer hovers over the list's viewport, from its hover events (the ones the rows'
    // highlight follows), or nothing.
    std::optional<QPoint> hoverAt_;
    QAbstractButton* settings_ = nullptr;
    QLabel* email_ = nullptr;
    QList<Row> shown_;
    bool syncing_ = false;
    void loadShown();
    ShownWork loads_{*this, [this] { loadShown(); }};
};
