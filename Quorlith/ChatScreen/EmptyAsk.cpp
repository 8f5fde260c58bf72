#include "Quorlith/ChatScreen/EmptyAsk.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"

#include <QGraphicsOpacityEffect>
#include <QHideEvent>
#include <QLabel>
#include <QVariantAnimation>

EmptyAsk::Face EmptyAsk::faceFor(const AppModel& model, const std::optional<QString>& agentId) {
    if (agentId) {
        // A bot's own conversation keys the face by the bot's id, not its role.
        if (const std::optional<Agent> agent = model.agent(*agentId))
            return {model.lookForKey(agent->roleKey(), agent->id), *agentId};
        return {model.mainBotLook(), *agentId};
    }
    const std::optional<Agent> main = model.mainBotID() ? model.agent(*model.mainBotID()) : std::nullopt;
    return {model.mainBotLook(), main ? main->roleKey() : QStringLiteral("ops")};
}

EmptyAsk::EmptyAsk(UiKit& kit, AppModel& model, std::optional<QString> agentId, QWidget* parent)
    : QWidget(parent), kit_(kit), model_(model), agentId_(std::move(agentId)) {
    setObjectName(QStringLiteral("chat.empty"));
    setAccessibleName(questionText);
    // The desktop's setting or the launch argument, as every motion of the kit reads it.
    reduceMotion_ = QLMotion::reduceMotion();

    // Laid out by hand (place()): the face moves inside a box as tall as its way up, so nothing else
    // shifts while it rises; the question sits 18 px under the face's resting place, above the box.
    faceBox_ = new QWidget(this);
    faceBox_->setFixedSize(int(faceSize), int(faceSize + riseDistance));
    faceBox_->setAttribute(Qt::WA_TranslucentBackground);
    face_ = new BotView(kit_, {}, faceBox_);
    face_->setFixedSize(int(faceSize), int(faceSize));
    faceOpacity_ = new QGraphicsOpacityEffect(faceBox_);
    faceBox_->setGraphicsEffect(faceOpacity_);

    question_ = new QLabel(questionText, this);
    question_->setObjectName(QStringLiteral("chat.empty.question"));
    question_->setFont(QLFont::title2(QFont::DemiBold));
    question_->setAlignment(Qt::AlignCenter);
    question_->setWordWrap(true);
    // Clicks pass through the question to what lies beneath.
    question_->setAttribute(Qt::WA_TransparentForMouseEvents);
    questionOpacity_ = new QGraphicsOpacityEffect(question_);
    question_->setGraphicsEffect(questionOpacity_);
    question_->raise();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    applyInput();
    setProgress(0);
    connect(&model_, &AppModel::changed, this, &EmptyAsk::applyInput);
}

EmptyAsk::~EmptyAsk() = default;

void EmptyAsk::setTyping(bool typing) {
    if (typing_ == typing) return;
    typing_ = typing;
    applyInput();
}

double EmptyAsk::faceOffset() const { return reduceMotion_ ? 0 : riseDistance * (1 - progress_); }

double EmptyAsk::faceScale() const { return reduceMotion_ ? 1 : 0.9 + 0.1 * progress_; }

void EmptyAsk::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!risen_) rise();
}

void EmptyAsk::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Taken off the chat (not a window going to the background): the next time it is shown it rises
    // again from below, as a hero made anew would.
    if (event->spontaneous() || !risen_) return;
    if (animation_) animation_->stop();
    risen_ = false;
    setProgress(0);
    applyInput();
}

void EmptyAsk::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void EmptyAsk::rise() {
    risen_ = true;
    applyInput();
    const QLMotion::Animation animation =
        reduceMotion_ ? QLMotion::easeInOut(0.25) : QLMotion::springAnimation(0.5, 0.72).delayed(0.15);
    animation_ = QLMotion::run(this, 0.0, 1.0, animation, [this](const QVariant& value) { setProgress(value.toDouble()); });
}

void EmptyAsk::setProgress(double progress) {
    progress_ = progress;
    const double opacity = std::clamp(progress, 0.0, 1.0);
    faceOpacity_->setOpacity(opacity);
    questionOpacity_->setOpacity(opacity);
    face_->setDisplayScale(faceScale());
    place();
}

void EmptyAsk::applyInput() {
    const Face face = faceFor(model_, agentId_);
    BotViewInput input;
    input.look = face.look;
    input.key = face.key;
    input.size = faceSize;
    input.animated = true;
    input.tappable = true;
    input.playful = !typing_;
    input.attention = risen_ ? QPointF(0, 1) : QPointF(0, 0);
    input.motionSeed = face.key + QStringLiteral(".hero");
    face_->setInput(input);
}

void EmptyAsk::place() {
    // The face's resting place is the top of its box; it starts `riseDistance` lower.
    face_->move(0, qRound(faceOffset()));
    const int questionWidth = qMin(320, width());
    const int questionHeight = question_->heightForWidth(questionWidth);
    const int total = int(faceSize) + 18 + questionHeight;
    const int top = qMax(0, (height() - total) / 2);
    faceBox_->move((width() - faceBox_->width()) / 2, top);
    question_->setGeometry((width() - questionWidth) / 2, top + int(faceSize) + 18, questionWidth, questionHeight);
}

#include "moc_EmptyAsk.cpp"
