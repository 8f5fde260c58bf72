#pragma once

#include "Quorlith/BotFace/BotLook.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppModel;
class BotView;
class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;
class UiKit;

// The hero of a chat without messages: the bot's large face rises into place above the question
// "What should we do?". The main chat passes no bot; a bot's own conversation passes its bot's id.
//
// Rising: the face starts 58 px low at 0.9 of its size and transparent, with the question; once shown
// it springs up (response 0.5 s, damping 0.72, after 0.15 s) and fades in. Under reduced motion the
// face is in place from the start and only the fade (0.25 s ease-in-out) remains. A hero made anew
// rises again.
class EmptyAsk final : public QWidget {
    Q_OBJECT
public:
    // The face's look and key for a bot id (none: the main bot).
    struct Face {
        BotLook look;
        QString key;
    };
    [[nodiscard]] static Face faceFor(const AppModel& model, const std::optional<QString>& agentId);

    EmptyAsk(UiKit& kit, AppModel& model, std::optional<QString> agentId, QWidget* parent = nullptr);
    ~EmptyAsk() override;

    // The composer's field has focus: the face is not playful then.
    void setTyping(bool typing);
    [[nodiscard]] bool typing() const { return typing_; }
    [[nodiscard]] bool risen() const { return risen_; }
    [[nodiscard]] BotView* face() const { return face_; }
    [[nodiscard]] QLabel* question() const { return question_; }
    // Where the rise stands: 0 at the start, 1 in place (also the opacity of face and question).
    [[nodiscard]] double progress() const { return progress_; }
    // The face's offset below its place and its scale now.
    [[nodiscard]] double faceOffset() const;
    [[nodiscard]] double faceScale() const;

    static inline const QString questionText = QStringLiteral("What should we do?");
    static constexpr double faceSize = 96;
    static constexpr double riseDistance = 58;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rise();
    void setProgress(double progress);
    void applyInput();
    void place();

    UiKit& kit_;
    AppModel& model_;
    std::optional<QString> agentId_;
    bool typing_ = false;
    bool risen_ = false;
    bool reduceMotion_ = false;
    double progress_ = 0;
    BotView* face_ = nullptr;
    QWidget* faceBox_ = nullptr;
    QLabel* question_ = nullptr;
    QGraphicsOpacityEffect* faceOpacity_ = nullptr;
    QGraphicsOpacityEffect* questionOpacity_ = nullptr;
    QPointer<QVariantAnimation> animation_;
};
