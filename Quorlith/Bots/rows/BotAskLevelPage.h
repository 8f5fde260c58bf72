#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class BotChoiceRow;
class BotPageStore;
class BotRowPageFrame;

// "How much I ask": one of three fixed levels, the current one (as the store's page names it) checked.
// A click on another level saves it through the store; a click on the current level, or any click
// while a change is being saved, does nothing.
class BotAskLevelPage final : public QWidget {
    Q_OBJECT
public:
    struct Level {
        QString id;
        QString title;
        QString line;
    };
    static const QList<Level>& levels();

    explicit BotAskLevelPage(BotPageStore& store, QWidget* parent = nullptr);

    void pick(const Level& level);
    // Counts the picks that started a save (each one is a selection feedback).
    [[nodiscard]] int picks() const { return picks_; }
    [[nodiscard]] const std::optional<QString>& busy() const { return busy_; }

private:
    void refresh();
    void finish(std::optional<QString> words);
    [[nodiscard]] std::optional<QString> currentID() const;

    BotPageStore& store_;
    BotRowPageFrame* frame_;
    QList<BotChoiceRow*> rows_;
    std::optional<QString> problem_;
    std::optional<QString> busy_;
    int picks_ = 0;
};
