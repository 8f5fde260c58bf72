#include "Quorlith/Views/UsageMeter.h"

#include "Quorlith/BotFace/BotShapes.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// The capsule: a faint track with the used part over it, at least a stub of 8 once anything is used.
class UsageBar final : public QWidget {
public:
    explicit UsageBar(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(8); }
    double share = 0;
    double grown = 0;  // 0 before the grow, 1 after

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::withOpacity(Color::ink(), 0.07));
        painter.drawPath(continuousCapsule(QRectF(rect())));
        const double width = std::min(double(rect().width()), UsageMeter::fillWidth(share, rect().width(), grown));
        if (width <= 0) return;
        painter.setBrush(share > 0.9 ? Color::red() : Color::ink());
        painter.drawPath(continuousCapsule(QRectF(0, 0, width, height())));
    }
};

// The meter as assistive technology sees it: one element read by its spoken sentence; the label,
// amount and bar inside it are not read out on their own.
class UsageMeterAccessible final : public QAccessibleWidget {
public:
    explicit UsageMeterAccessible(QWidget* meter) : QAccessibleWidget(meter, QAccessible::StaticText) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface* usageMeterFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("UsageMeter") || !object || !object->isWidgetType()) return nullptr;
    return new UsageMeterAccessible(static_cast<QWidget*>(object));
}
}  // namespace

UsageMeter::UsageMeter(UsageRow row, qint64 index, QWidget* parent) : QWidget(parent), index_(index) {
    // Qt keeps each factory once, however many meters install it.
    QAccessible::installFactory(usageMeterFactory);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    // The label and the amount stand on one baseline (one text style, one line each, so their tops
    // meet), 8 apart from the flexible space between them, which keeps at least 8 of its own. The space is a widget so the line's spacing holds on both of
    // its sides (a layout leaves spacing out next to a spacer item).
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    label_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::primary, 1);
    label_->setObjectName(QStringLiteral("usage.label"));
    value_ = new QLText(QString(), QLFont::monospacedDigits(QLFont::subheadline()), QLText::Tone::secondary, 1);
    value_->setObjectName(QStringLiteral("usage.value"));
    auto* gap = new QWidget;
    gap->setMinimumWidth(8);
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    line->addWidget(label_, 0, Qt::AlignTop);
    line->addWidget(gap);
    line->addWidget(value_, 0, Qt::AlignTop);
    stack->addLayout(line);
    bar_ = new UsageBar;
    bar_->setObjectName(QStringLiteral("usage.bar"));
    stack->addWidget(bar_);
    setRow(std::move(row));
}

QLMotion::Animation UsageMeter::valueMotion() { return QLMotion::spring(0.35, 1.0); }

double UsageMeter::fillWidth(double share, double width, double grown) {
    if (share <= 0) return 0;
    return std::max(8.0, width * share * grown);
}

double UsageMeter::growDelay(qint64 index) { return 0.12 + 0.07 * double(index); }

void UsageMeter::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    grow();
}

void UsageMeter::grow() {
    if (grown_) return;
    grown_ = true;
    auto* bar = static_cast<UsageBar*>(bar_);
    // The desktop's reduce-motion setting: the bar stands full at once.
    if (QLMotion::systemReduceMotion()) {
        bar->grown = 1;
        bar->update();
        return;
    }
    // The launch's reduce-motion rule eases in at once; otherwise the meters grow one after another.
    const bool reduced = QLMotion::reduceMotion();
    const QLMotion::Animation motion = reduced ? QLMotion::easeInOut(QLMotion::reducedSeconds) : QLMotion::springAnimation(0.7, 0.9);
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    motion.applyTo(animation);
    connect(animation, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& value) {
        bar->grown = value.toDouble();
        bar->update();
    });
    QPointer<QVariantAnimation> guard(animation);
    QTimer::singleShot(reduced ? 0 : int(growDelay(index_) * 1000), this, [guard] {
        if (guard) guard->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void UsageMeter::paintValueTone() {
    // Near the limit the amount turns red (the red of the appearance in force), else secondary.
    if (row_.share && *row_.share > 0.9) value_->setColor(Color::red());
    else value_->setColor(std::nullopt);
}

void UsageMeter::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) paintValueTone();
}

double UsageMeter::shownFill() const {
    auto* bar = static_cast<UsageBar*>(bar_);
    return fillWidth(bar->share, bar->width(), bar->grown);
}

QString UsageMeter::spokenText(const UsageRow& row) {
    return row.spoken + (row.share && *row.share >= 1.0 ? QStringLiteral(", limit reached") : QString());
}

void UsageMeter::setRow(UsageRow row) {
    const QString before = row_.value;
    row_ = std::move(row);
    setObjectName(QStringLiteral("usage.") + row_.id);
    setAccessibleName(spokenText(row_));
    label_->setText(row_.label);
    // A changed amount rolls its changed digits into place, counting up; a meter not on screen (or one
    // just made) takes the new amount at once.
    if (before.isEmpty()) value_->setText(row_.value);
    else QLTransition::rollTo(value_, row_.value, valueMotion(), nullptr);
    paintValueTone();
    static_cast<UsageBar*>(bar_)->share = row_.share.value_or(0);
    bar_->setVisible(row_.share.has_value());
    bar_->update();
}

#include "moc_UsageMeter.cpp"
