#pragma once

#include "Quorlith/Bots/rows/BotChatHandOver.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class BotPageStore;
class Haptics;
class BotRowPageFrame;
class KeyedRows;
struct BotChange;

// "When I work": the bot's schedules, each with a switch that pauses or resumes it and a menu to pause
// or turn it on, change it by talking or delete it; then "Add by talking". Changing or adding a
// schedule is handed over to the chat. One switch change at a time: while it is saved every switch is
// off; a switch always shows what the store's page says, so a refused change leaves it where it was.
class BotSchedulesPage final : public QWidget {
    Q_OBJECT
public:
    BotSchedulesPage(BotPageStore& store, BotChatHandOver handOver, QWidget* parent = nullptr);

    void setEnabled(const QString& scheduleID, bool enabled);
    void flip(const QString& scheduleID);
    void remove(const QString& scheduleID);
    void talk(const QString& text);
    // Where each switch flip plays the selection feedback (none: no feedback).
    void setHaptics(Haptics* haptics);
    [[nodiscard]] const std::optional<QString>& busy() const { return busy_; }
    [[nodiscard]] int toggles() const { return toggles_; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void rebuild();
    void makeAddRow();
    void send(BotChange change, bool guarded);
    void finish(std::optional<QString> words, bool guarded);

    BotPageStore& store_;
    BotChatHandOver handOver_;
    BotRowPageFrame* frame_;
    KeyedRows* rows_;
    std::optional<QString> problem_;
    std::optional<QString> busy_;
    int toggles_ = 0;
    QPointer<Haptics> haptics_;
};
