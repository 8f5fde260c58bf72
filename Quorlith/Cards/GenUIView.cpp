#include "Quorlith/Cards/GenUIView.h"

#include "Quorlith/Cards/PlanCard.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/AppLinks.h"
#include "Quorlith/Platform/MediaKit.h"
#include "Quorlith/Platform/MediaKitLoader.h"
#include "Quorlith/Wire/ServerText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QLocale>
#include <QVBoxLayout>

namespace {

QFont semibold(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

// A Catmull-Rom curve through the points (tension 0.5), sampled densely, so the line and the upper
// edge of its area are one and the same curve.
QList<QPointF> smoothCurve(const QList<QPointF>& points) {
    if (points.size() < 3) return points;
    QList<QPointF> curve;
    constexpr int samples = 12;
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        const QPointF p0 = points.at(qMax<qsizetype>(i - 1, 0));
        const QPointF p1 = points.at(i);
        const QPointF p2 = points.at(i + 1);
        const QPointF p3 = points.at(qMin<qsizetype>(i + 2, points.size() - 1));
        for (int s = 0; s < samples; ++s) {
            const double t = double(s) / samples;
            const double t2 = t * t;
            const double t3 = t2 * t;
            curve.append(0.5 * ((2 * p1) + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 +
                                (-p0 + 3 * p1 - 3 * p2 + p3) * t3));
        }
    }
    curve.append(points.last());
    return curve;
}

QLText* title(const QString& text, QWidget* parent) {
    return new QLText(text, semibold(QLFont::subheadline()), QLText::Tone::primary, 0, parent);
}

}

QColor GenUIView::moodColor(std::optional<UiMood> mood, Place place) {
    switch (place) {
    case Place::stateDot:
        if (mood == UiMood::win) return Color::positive();
        if (mood == UiMood::loss) return Color::negative();
        if (mood == UiMood::attention) return Color::caution();
        return Color::secondary();
    case Place::rowValue:
        if (mood == UiMood::win) return Color::positive();
        if (mood == UiMood::loss) return Color::negative();
        if (mood == UiMood::attention) return Color::caution();
        return Color::primary();
    case Place::statValue: return mood == UiMood::loss ? Color::negative() : Color::primary();
    case Place::chart:
        if (mood == UiMood::loss) return Color::negative();
        if (mood == UiMood::attention) return Color::caution();
        if (mood == UiMood::flat) return Color::secondary();
        return Color::positive();
    }
    return Color::primary();
}

GenUIView::GenUIView(UiBlock block, QString botName, std::function<void(const QString&)> onAsk, Router& router,
                     std::function<void(const QUrl&)> openURL, QWidget* parent, std::shared_ptr<PlanWork> plan)
    : QWidget(parent), block_(std::move(block)), botName_(std::move(botName)), onAsk_(std::move(onAsk)), router_(router),
      openURL_(std::move(openURL)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    std::visit(
        [this, layout, &plan](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, UiBlock::Stats>) buildStats(value);
            else if constexpr (std::is_same_v<T, UiBlock::Chart>) buildChart(value);
            else if constexpr (std::is_same_v<T, UiBlock::List>) buildList(value);
            else if constexpr (std::is_same_v<T, UiBlock::Timeline>) buildTimeline(value);
            else if constexpr (std::is_same_v<T, UiBlock::Action>) buildAction(value);
            else if constexpr (std::is_same_v<T, UiBlock::Plan>) {
                plan_ = new PlanCard(value.title, value.questions, value.steps, onAsk_, this, std::move(plan));
                layout->addWidget(plan_);
            }
        },
        block_.value);
    if (isEmpty()) setVisible(false);
}

QSize GenUIView::sizeHint() const { return isEmpty() ? QSize(0, 0) : QWidget::sizeHint(); }
QSize GenUIView::minimumSizeHint() const { return isEmpty() ? QSize(0, 0) : QWidget::minimumSizeHint(); }

void GenUIView::buildStats(const UiBlock::Stats& stats) {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (stats.title) layout->addWidget(title(*stats.title, this));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (qsizetype i = 0; i < stats.items.size(); ++i) {
        const UiBlock::Stat& stat = stats.items.at(i);
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        cell->addWidget(new QLText(stat.label, QLFont::caption(), QLText::Tone::secondary, 0, this));
        auto* value = new QLText(stat.value, QLFont::monospacedDigits(QLFont::title3(QFont::DemiBold)), QLText::Tone::primary, 0, this);
        value->setColor(moodColor(stat.mood, Place::statValue));
        value->setObjectName(QStringLiteral("stat.value"));
        cell->addWidget(value);
        if (stat.change) {
            auto* change = new QLText(*stat.change, QLFont::caption(QFont::Medium), QLText::Tone::secondary, 0, this);
            change->setColor(moodColor(stat.mood, Place::stateDot));
            change->setObjectName(QStringLiteral("stat.change"));
            cell->addWidget(change);
        }
        cell->addStretch(1);
        grid->addLayout(cell, int(i / 2), int(i % 2));
    }
    layout->addLayout(grid);
}

void GenUIView::buildChart(const UiBlock::Chart& data) {
    // Qt Charts lives in the media module, loaded at the first chart; without it the block is empty.
    MediaKit* kit = MediaKitLoader::kit();
    if (!kit) return;
    MediaKit::Chart chart;
    chart.accessibleName = data.title;
    const QColor mood = moodColor(data.mood, Place::chart);
    for (const UiBlock::Point& point : data.points) chart.labels << point.label;
    double low = 0;
    double high = 0;
    for (const UiBlock::Point& point : data.points) {
        low = qMin(low, point.value);
        high = qMax(high, point.value);
    }
    if (data.kind == QLatin1String("bar")) {
        // Two stacked sets, one holding the values at or above 0 and one those below, so every bar
        // below 0 is red whatever the mood.
        chart.kind = MediaKit::Chart::Kind::bars;
        for (const UiBlock::Point& point : data.points) {
            chart.rising << (point.value >= 0 ? point.value : 0);
            chart.falling << (point.value < 0 ? point.value : 0);
        }
        chart.risingColor = mood;
        chart.fallingColor = Color::negative();
        // Each bar in a rounded rectangle of radius 4 with continuous corners.
        chart.barShape = [](const QRectF& bar) { return continuousRoundedRect(bar, 4); };
    } else {
        chart.kind = MediaKit::Chart::Kind::line;
        QList<QPointF> points;
        for (qsizetype i = 0; i < data.points.size(); ++i) points.append(QPointF(double(i), data.points.at(i).value));
        chart.curve = smoothCurve(points);
        for (const QPointF& p : chart.curve) {
            low = qMin(low, p.y());
            high = qMax(high, p.y());
        }
        chart.lineColor = mood;
        chart.lineWidth = 2;
        // The area is the mood's own soft gradient (a shade lighter at the top) held at 0.15 throughout,
        // not a fade to nothing.
        chart.fillTop = Color::withOpacity(mood.lighter(115), 0.15);
        chart.fillBottom = Color::withOpacity(mood, 0.15);
    }
    chart.low = low;
    chart.high = high > low ? high : low + 1;
    chart.axisLabelColor = Color::secondary();
    chart.axisLabelFont = QLFont::caption2();
    chart.gridColor = Color::separator();
    chart.height = 160;

    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(title(data.title, this));
    chart_ = kit->makeChart(chart, this);
    // Read as its title and its points, since the picture says nothing to a screen reader.
    if (data.title.isEmpty()) chart_->setAccessibleName(QStringLiteral("Chart"));
    QStringList points;
    for (const UiBlock::Point& point : data.points) points << point.label + QLatin1Char(' ') + QLocale().toString(point.value);
    chart_->setAccessibleDescription(points.join(QStringLiteral(", ")));
    layout->addWidget(chart_);
    if (data.source) layout->addWidget(new QLText(*data.source, QLFont::caption2(), QLText::Tone::tertiary, 0, this));
}

void GenUIView::buildList(const UiBlock::List& list) {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (list.title) layout->addWidget(title(*list.title, this));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    for (const UiBlock::Row& item : list.items) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 6, 0, 6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new QLText(item.title, QLFont::body(), QLText::Tone::primary, 0, this));
        if (item.subtitle) texts->addWidget(new QLText(*item.subtitle, QLFont::caption(), QLText::Tone::secondary, 0, this));
        line->addLayout(texts, 1);
        if (item.value) {
            auto* value = new QLText(*item.value, QLFont::monospacedDigits(QLFont::body()), QLText::Tone::primary, 1, this);
            value->setColor(moodColor(item.mood, Place::rowValue));
            value->setObjectName(QStringLiteral("row.value"));
            line->addWidget(value, 0, Qt::AlignVCenter);
        }
        rows->addLayout(line);
        rows->addWidget(new QLRowDivider(0, this));
    }
    layout->addLayout(rows);
}

void GenUIView::buildTimeline(const UiBlock::Timeline& timeline) {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (timeline.title) layout->addWidget(title(*timeline.title, this));
    for (const UiBlock::Moment& moment : timeline.items) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(new QLDot(moodColor(moment.mood, Place::stateDot), 16, false, this), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new QLText(moment.title, QLFont::body(), QLText::Tone::primary, 0, this));
        if (moment.detail) texts->addWidget(new QLText(*moment.detail, QLFont::caption(), QLText::Tone::secondary, 0, this));
        auto* when = new QLText(shortDateTimeText(moment.at), QLFont::caption2(), QLText::Tone::tertiary, 1, this);
        when->setObjectName(QStringLiteral("moment.time"));
        texts->addWidget(when);
        line->addLayout(texts, 1);
        layout->addLayout(line);
    }
}

void GenUIView::buildAction(const UiBlock::Action& action) {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new QLDot(moodColor(action.mood, Place::stateDot), 16, false, this));
    header->addWidget(new QLText(action.title, QLFont::headline(), QLText::Tone::primary, 0, this), 1);
    layout->addLayout(header);
    if (action.body) layout->addWidget(new QLText(*action.body, QLFont::subheadline(), QLText::Tone::secondary, 0, this));

    QList<UiButton> offered;
    for (const UiButton& button : action.buttons)
        if (button.kind != QLatin1String("ask")) offered.append(button);
    const qsizetype shown = offered.size() >= 3 ? 2 : offered.size();
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    for (qsizetype i = 0; i < shown; ++i) {
        const UiButton button = offered.at(i);
        auto* control =
            new QLButton(firstPersonText(button.label, botName_), {QLButtonKind::secondary, QLButtonSize::compact, false}, this);
        connect(control, &QAbstractButton::clicked, this, [this, button] { press(button); });
        buttons_.append(control);
        line->addWidget(control);
    }
    if (offered.size() > shown) {
        menu_ = new QMenu(this);
        for (qsizetype i = shown; i < offered.size(); ++i) {
            const UiButton button = offered.at(i);
            menu_->addAction(firstPersonText(button.label, botName_), this, [this, button] { press(button); });
        }
        // On its glass circle, as every "More" control under a reply.
        more_ = new QLIconButton("ellipsis", QStringLiteral("More"), QLIconSize::regular, true, QLButtonPhase::idle(),
                                 std::nullopt, {}, this);
        more_->setObjectName(QStringLiteral("chat.card.actions"));
        more_->setAccessibleName(QStringLiteral("More"));
        more_->setToolTip(QStringLiteral("More"));
        QMenu* menu = menu_;
        QLIconButton* more = more_;
        more_->setAction([menu, more] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
        // The glass circle 32 across, which takes the pointer, in the middle of a 44-point frame.
        more_->setFixedSize(32, 32);
        auto* frame = new QWidget(this);
        frame->setObjectName(QStringLiteral("chat.card.actionsFrame"));
        frame->setFixedSize(44, 44);
        auto* centred = new QVBoxLayout(frame);
        centred->setContentsMargins(6, 6, 6, 6);
        more_->setParent(frame);
        centred->addWidget(more_);
        frame->setFocusProxy(more_);
        line->addWidget(frame);
    }
    line->addStretch(1);
    layout->addLayout(line);
}

void GenUIView::press(const UiButton& button) {
    openAppLink({button.kind, button.path, button.approvalId, std::nullopt,
                 firstPersonText(button.prompt.value_or(button.label), botName_)},
                router_, openURL_, onAsk_);
}

#include "moc_GenUIView.cpp"
