#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Design/QLActionButton.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class BotView;
class UiKit;
class QGraphicsOpacityEffect;
class QLabel;
class QVBoxLayout;
#include <QVariantAnimation>

// A bot alone on a stage, for an empty list or a failure to load: the bot rises into place, its line
// (and detail) fade in under it, then up to two buttons; it looks down at the button (or the chat
// composer) and, while nobody touches the stage, hops now and then to draw the eye. Touching or
// dragging anywhere on the stage makes it look toward the finger. A successful main action plays the
// success feedback.
class BotStage final : public QWidget {
    Q_OBJECT
public:
    enum class Point { action, composer, none };

    struct Input {
        BotLook look;
        QString key;
        double size = 96;
        QString line;
        std::optional<QString> detail;
        std::optional<QLAction> action;
        std::optional<QLAction> secondary;
        Point pointsAt = Point::action;
        bool nudges = true;
        bool isError = false;  // callers mark failure stages; the stage draws them alike
        double centerAt = 0.34;
        double timeScale = 1;  // the entrance and the nudges wait this many times less (demos, tests)
    };

    BotStage(UiKit& kit, Input input, QWidget* parent = nullptr);
    ~BotStage() override;

    // Reduce motion or low power, read afresh.
    [[nodiscard]] bool slow() const;
    // Centre of the content: y = max(size, h × centerAt + 0.6 × size).
    [[nodiscard]] static double centreY(double height, double centerAt, double size);
    // The finger's direction for a touch at (x, y) on a stage w × h, each component in -1 ... 1.
    [[nodiscard]] static QPointF fingerDirection(QPointF touch, double width, double height, double centerAt);

    // State, for tests.
    [[nodiscard]] bool risen() const { return risen_; }
    [[nodiscard]] bool textShown() const { return textShown_; }
    [[nodiscard]] bool buttonShown() const { return buttonShown_; }
    // The line and the detail, one element to assistive technologies.
    [[nodiscard]] QWidget* words() const { return words_; }
    // How the button area is drawn as it arrives: faded in from 0 and grown from 0.96 (1 when calm).
    [[nodiscard]] double buttonsOpacity() const;
    [[nodiscard]] double buttonsScale() const;
    [[nodiscard]] int hop() const { return hop_; }
    [[nodiscard]] int nudgeCount() const { return nudgeCount_; }
    [[nodiscard]] std::optional<QPointF> attention() const { return attention_; }
    [[nodiscard]] std::optional<QPointF> finger() const { return finger_; }
    [[nodiscard]] int celebrated() const { return celebrated_; }
    // When the next step of the entrance or the nudges is due, in seconds of the kit's frame clock;
    // none when no step is waiting (all done, or the stage is hidden).
    [[nodiscard]] std::optional<double> nextStepAt() const { return next_ ? std::optional<double>(due_) : std::nullopt; }
    [[nodiscard]] BotView* bot() const { return bot_; }
    [[nodiscard]] QWidget* content() const { return content_; }
    [[nodiscard]] QWidget* buttons() const { return buttons_; }
    [[nodiscard]] QLActionButton* actionButton() const { return actionButton_; }
    // The bot's vertical offset and scale now (entrance and hop).
    [[nodiscard]] double botOffset() const;
    [[nodiscard]] double botScale() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    [[nodiscard]] double restingButtonsScale() const;
    void layoutContent();
    void placeBot();
    void updateBotInput();
    void touched(QPointF stagePoint);
    void released();
    // The entrance and the nudges run one step after another: at most one step waits, timed on the
    // kit's frame clock (so a test's clock drives them), and hiding the stage drops it.
    void entrance();
    void after(double seconds, std::function<void()> next);
    void cancelStep();
    void frame(double now);
    void nudgeWait(double interval);
    void nudge(double interval);
    void setRisen(bool animated);
    void setTextShown();
    void setButtonShown();
    void setHop(int hop);
    void watchChildren(QObject* object);

    UiKit& kit_;
    Input input_;
    double timeScale_;
    bool risen_ = false;
    bool textShown_ = false;
    bool buttonShown_ = false;
    std::optional<QPointF> attention_;
    int hop_ = 0;
    int nudgeCount_ = 0;
    double lastTouch_ = 0;  // on the frame clock
    std::optional<QPointF> finger_;
    int celebrated_ = 0;
    std::function<void()> next_;  // the waiting step
    double due_ = 0;

    double rise_ = 0;      // 0 below its place … 1 in place (animated)
    double hopLift_ = 0;   // 0 … 1 of the hop's lift (animated)
    QPointer<QVariantAnimation> riseAnimation_;
    QPointer<QVariantAnimation> hopAnimation_;

    QWidget* content_;
    QWidget* botHolder_;
    BotView* bot_;
    QGraphicsOpacityEffect* botFade_;
    QWidget* words_;
    QGraphicsOpacityEffect* wordsFade_;
    QWidget* buttons_ = nullptr;
    class ButtonsArrival;
    ButtonsArrival* buttonsArrival_ = nullptr;
    QLActionButton* actionButton_ = nullptr;
};
