#include "Quorlith/Views/UsageMeter.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The capsule: a faint track with the used part in ink over it.
class UsageBar final : public QWidget {
public:
    explicit UsageBar(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(8); }
    double share = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor track = Color::ink();
        track.setAlphaF(0.1);
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
        const double width = rect().width() * qBound(0.0, share, 1.0);
        if (width <= 0) return;
        painter.setBrush(share > 0.9 ? Color::caution() : Color::ink());
        painter.drawRoundedRect(QRectF(0, 0, width, height()), 4, 4);
    }
};
}  // namespace

UsageMeter::UsageMeter(UsageRow row, int index, QWidget* parent) : QWidget(parent), index_(index) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* line = new QHBoxLayout;
    label_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::primary, 1);
    value_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 1);
    value_->setObjectName(QStringLiteral("usage.value"));
    line->addWidget(label_);
    line->addStretch(1);
    line->addWidget(value_);
    stack->addLayout(line);
    bar_ = new UsageBar;
    bar_->setObjectName(QStringLiteral("usage.bar"));
    stack->addWidget(bar_);
    setRow(std::move(row));
}

QString UsageMeter::spokenText(const UsageRow& row) {
    return row.spoken + (row.share && *row.share >= 1.0 ? QStringLiteral(", limit reached") : QString());
}

void UsageMeter::setRow(UsageRow row) {
    row_ = std::move(row);
    setObjectName(QStringLiteral("usage.") + row_.id);
    setAccessibleName(spokenText(row_));
    label_->setText(row_.label);
    value_->setText(row_.value);
    if (row_.share && *row_.share > 0.9)
        value_->setColor(Color::caution());
    else
        value_->setColor(std::nullopt);
    static_cast<UsageBar*>(bar_)->share = row_.share.value_or(0);
    bar_->setVisible(row_.share.has_value());
    bar_->update();
}

#include "moc_UsageMeter.cpp"
