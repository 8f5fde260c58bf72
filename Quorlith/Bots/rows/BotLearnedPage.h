#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class BotPageStore;
class BotRowPageFrame;

// "What I have learned": what the bot picked up while working, each a note in Mind. A click opens the
// note in Mind; the row's menu forgets it (a change saved through the store). Redrawn from the store's
// page whenever it changes.
class BotLearnedPage final : public QWidget {
    Q_OBJECT
public:
    using OpenNote = std::function<void(const std::optional<QString>& noteID)>;

    BotLearnedPage(BotPageStore& store, OpenNote openNote, QWidget* parent = nullptr);

    void forget(const QString& noteID);
    // "N notes in all. The rest are in Mind." when the count is greater than the items shown.
    [[nodiscard]] static std::optional<QString> footerFor(std::optional<qint64> learnedCount, qsizetype shown);

private:
    void rebuild();
    void menuFor(const std::optional<QString>& noteID, const QPoint& globalPos);

    BotPageStore& store_;
    OpenNote openNote_;
    BotRowPageFrame* frame_;
    std::optional<QString> problem_;
};
