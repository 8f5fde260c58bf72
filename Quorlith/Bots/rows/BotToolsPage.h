#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class BotPageStore;
class BotRowPageFrame;
class KeyedRows;
class QLText;

// "What I can use": the tools of the store's page, each with its logo, its name, since when the bot
// has it and a Remove button. One removal at a time: while it is saved every Remove is off and its row
// reads "Removing". Follows the store's page in place.
class BotToolsPage final : public QWidget {
    Q_OBJECT
public:
    // `openToolBelt`: "Tools it can use" under the list opens the tool belt over this page; none: no link.
    BotToolsPage(BotPageStore& store, std::function<void(QWidget* host)> openToolBelt = {}, QWidget* parent = nullptr);

    void remove(const QString& toolID);
    [[nodiscard]] const std::optional<QString>& busy() const { return busy_; }
    [[nodiscard]] KeyedRows* rows() const { return rows_; }

private:
    void rebuild();
    void finish(std::optional<QString> words);

    BotPageStore& store_;
    BotRowPageFrame* frame_;
    QLText* none_;
    KeyedRows* rows_;
    std::optional<QString> problem_;
    std::optional<QString> busy_;
};
