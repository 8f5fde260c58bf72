#include "Quorlith/Bots/rows/BotChoiceRow.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"

#include <QGraphicsOpacityEffect>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The check mark's size (the body text's, semibold) and the scale it grows from: a true zero would
// leave nothing to draw a centre from.
qreal checkSize() { return QLFont::body(QFont::DemiBold).pixelSize(); }
constexpr double checkStartScale = 0.00001;
}  // namespace

BotChoiceRow::BotChoiceRow(const QString& title, const std::optional<QString>& line, std::function<void()> action,
                           QWidget* parent)
    : QWidget(parent) {
    // The stack, 12 above and below, stands in the middle of the row's 52-point least height.
    auto* label = new QWidget;
    auto* centred = new QVBoxLayout(label);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->setSpacing(0);
    auto* inner = new QWidget;
    auto* stack = new QHBoxLayout(inner);
    stack->setContentsMargins(0, 12, 0, 12);
    stack->setSpacing(12);
    centred->addWidget(inner, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLText(title, QLFont::body(), QLText::Tone::primary, 0);
    title_->setObjectName(QStringLiteral("botchoice.title"));
    texts->addWidget(title_);
    line_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0);
    line_->setObjectName(QStringLiteral("botchoice.line"));
    texts->addWidget(line_);
    stack->addLayout(texts, 1);
    // A space of at least 8 with the stack's 12 on each side of it: the layout puts its spacing only
    // between visible items, so the spacer carries one of the two.
    stack->addItem(new QSpacerItem(8 + 12, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    // The mark area: 24 wide whether it holds a mark or not.
    auto* mark = new QWidget;
    mark->setFixedWidth(24);
    auto* markLayout = new QVBoxLayout(mark);
    markLayout->setContentsMargins(0, 0, 0, 0);
    check_ = new QLGlyph(SymbolName("checkmark"), checkSize(), false);
    check_->setObjectName(QStringLiteral("botchoice.check"));
    // A box of the full mark's size, so that the mark scales about its centre and the row never moves.
    check_->setFixedSize(check_->sizeHint());
    checkFade_ = new QGraphicsOpacityEffect(check_);
    checkFade_->setEnabled(false);
    check_->setGraphicsEffect(checkFade_);
    check_->hide();
    spinner_ = new QLSpinner;
    spinner_->setObjectName(QStringLiteral("botchoice.spinner"));
    markLayout->addWidget(check_, 0, Qt::AlignHCenter | Qt::AlignTop);
    markLayout->addWidget(spinner_, 0, Qt::AlignHCenter | Qt::AlignTop);
    stack->addWidget(mark, 0, Qt::AlignTop);
    label->setMinimumHeight(52);

    button_ = new QLRowButton(label, this);
    button_->setObjectName(QStringLiteral("botchoice.button"));
    button_->setAccessibleName(title);
    connect(button_, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(button_);
    setLine(line);
    updateMark();
}

void BotChoiceRow::setCheckProgress(double progress) {
    checkProgress_ = progress;
    // A spring may overshoot: the mark grows a little past its size, but never past full opacity.
    const double scale = checkScales_ ? std::max(progress, checkStartScale) : 1.0;
    check_->setGlyphSize(checkSize() * scale);
    checkFade_->setOpacity(std::clamp(progress, 0.0, 1.0));
    // The effect draws through an offscreen pixmap: only while the mark is not fully shown and resting.
    checkFade_->setEnabled(progress < 1.0 || checkTarget_ < 1.0);
}

void BotChoiceRow::moveCheck(double target, bool animated) {
    if (checkMotion_) {
        checkMotion_->disconnect();
        checkMotion_->stop();
    }
    const bool shown = target > 0;
    checkTarget_ = target;
    if (!animated || (shown ? check_->isVisible() && checkProgress_ >= 1.0 : !check_->isVisible())) {
        check_->setVisible(shown);
        checkScales_ = true;
        setCheckProgress(target);
        return;
    }
    checkScales_ = !QLMotion::reduceMotion();
    if (shown && !check_->isVisible()) {
        checkProgress_ = 0;
        check_->show();
    }
    setCheckProgress(checkProgress_);  // the start of the way, before the first frame
    const QLMotion::Animation animation =
        checkScales_ ? QLMotion::animation(QLMotion::Kind::tap) : QLMotion::easeInOut(QLMotion::reducedSeconds);
    checkMotion_ = QLMotion::run(this, checkProgress_, target, animation, [this, target](const QVariant& value) {
        setCheckProgress(value.toDouble());
        if (value.toDouble() == target && target == 0) check_->hide();
    });
}

QWidget* BotChoiceRow::checkMark() const { return check_; }
QWidget* BotChoiceRow::spinner() const { return spinner_; }

void BotChoiceRow::setTitle(const QString& title) {
    title_->setText(title);
    button_->setAccessibleName(title);
}

void BotChoiceRow::setLine(const std::optional<QString>& line) {
    line_->setText(line.value_or(QString()));
    line_->setVisible(line.has_value());
}

void BotChoiceRow::setPicked(bool picked) {
    if (picked_ == picked) return;
    picked_ = picked;
    updateMark();
}

void BotChoiceRow::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    updateMark();
}

void BotChoiceRow::updateMark() {
    // Busy wins over picked: a row being saved shows only the spinner.
    spinner_->setVisible(busy_);
    // The spinner replaces the mark at once; otherwise the mark comes and goes with its transition.
    moveCheck(!busy_ && picked_ ? 1.0 : 0.0, !busy_ && isVisible());
    // The picked option reads as selected to assistive technology.
    button_->setShownSelected(picked_);
}

void BotChoiceRow::setRedacted(bool redacted) {
    if (redacted_ == redacted) return;
    redacted_ = redacted;
    // The words stay in the layout, so the row keeps a real row's size, but they are not drawn.
    const std::optional<QColor> hidden = redacted ? std::optional<QColor>(QColor(Qt::transparent)) : std::nullopt;
    title_->setColor(hidden);
    line_->setColor(hidden);
    update();
}

void BotChoiceRow::paintEvent(QPaintEvent*) {
    if (!redacted_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The faint ink of a placeholder, read at each paint so that it follows the appearance.
    QColor shade = Color::ink();
    shade.setAlphaF(0.16);
    painter.setBrush(shade);
    // Each shape covers its words' letters, not the line's air above and below them.
    for (const QLText* text : {title_, line_}) {
        if (!text->isVisible() || text->text().isEmpty()) continue;
        const QFontMetricsF metrics(text->font());
        const qreal inset = (metrics.height() - metrics.capHeight()) / 2;
        const QPointF at = text->mapTo(this, QPoint());
        const qreal width = std::min<qreal>(metrics.horizontalAdvance(text->text()), text->width());
        painter.drawRoundedRect(QRectF(at.x(), at.y() + inset * 0.6, width, metrics.height() - inset * 1.2), 3, 3);
    }
}
