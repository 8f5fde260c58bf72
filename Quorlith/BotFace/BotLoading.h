#pragma once

#include "Quorlith/BotFace/BotLook.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class BotView;
class UiKit;
class QGraphicsOpacityEffect;
class QLabel;
class QTimer;
#include <QVariantAnimation>

// The main bot in place of a spinner while a screen loads: it looks around every 2.9 s, with an
// optional line of words under it. Under reduced motion it stays put and its opacity pulses between
// 1 and 0.55 instead. The caller hands it the main bot's look and key (the face kit cannot see the
// app model), and with `follow` the way to read them again when they change: a face made before the
// app model names the main bot becomes that bot once it does.
class BotLoading final : public QWidget {
    Q_OBJECT
public:
    static constexpr int periodMs = 2900;

    BotLoading(UiKit& kit, const BotLook& look, const QString& key, double size,
               std::optional<QString> words = std::nullopt, QWidget* parent = nullptr);

    [[nodiscard]] BotView* bot() const { return bot_; }
    [[nodiscard]] QLabel* wordsLabel() const { return label_; }
    // Look-around requests made since the view was last shown.
    [[nodiscard]] int lookArounds() const { return lookArounds_; }
    [[nodiscard]] bool dimming() const { return pulse_ != nullptr; }
    [[nodiscard]] double botOpacity() const;

    // Shows another bot; the same look and key change nothing.
    void setBot(const BotLook& look, const QString& key);
    // Reads the bot again from `read` each time `source` sends `changed`, for as long as both live.
    template <class Source, class Signal>
    void follow(Source* source, Signal changed, std::function<std::pair<BotLook, QString>()> read) {
        const auto [look, key] = read();
        setBot(look, key);
        connect(source, changed, this, [this, read = std::move(read)] {
            const auto [nextLook, nextKey] = read();
            setBot(nextLook, nextKey);
        });
    }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void lookAround();
    void stop();

    BotView* bot_;
    QLabel* label_ = nullptr;
    QGraphicsOpacityEffect* fade_;
    QTimer* timer_;
    QPointer<QVariantAnimation> pulse_;
    int lookArounds_ = 0;
};
