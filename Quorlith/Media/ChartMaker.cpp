#include "Quorlith/Media/ChartMaker.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsItem>
#include <QPainter>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <cmath>

namespace {

// The bars of a bar chart, painted in the chart's plot area in the outline the application gives
// (Qt Charts' own bars are square). The chart's bar series stays in place, see-through, so the axes,
// the categories and the bars' places are Qt Charts' own; each bar is read from the series' domain at
// every paint, so it follows the plot area as the chart is resized.
class ShapedBars final : public QGraphicsItem {
public:
    ShapedBars(QChart* chart, QAbstractSeries* series, const MediaKit::Chart& data, qreal barWidth)
        : QGraphicsItem(chart), chart_(chart), series_(series), rising_(data.rising), falling_(data.falling),
          risingColor_(data.risingColor), fallingColor_(data.fallingColor), shape_(data.barShape), barWidth_(barWidth) {
        // Above the see-through bars, the grid and the axes' lines.
        setZValue(100);
        QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] { refit(); });
    }

    [[nodiscard]] QRectF boundingRect() const override { return chart_->plotArea(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setClipRect(chart_->plotArea());
        for (qsizetype i = 0; i < rising_.size(); ++i) {
            const double value = rising_.at(i) != 0 ? rising_.at(i) : falling_.value(i);
            if (value == 0) continue;
            const QPointF foot = chart_->mapToPosition(QPointF(double(i) - barWidth_ / 2, 0), series_);
            const QPointF head = chart_->mapToPosition(QPointF(double(i) + barWidth_ / 2, value), series_);
            const QRectF bar = QRectF(foot, head).normalized();
            painter->setBrush(value < 0 ? fallingColor_ : risingColor_);
            if (shape_) {
                painter->drawPath(shape_(bar));
            } else {
                painter->drawRect(bar);
            }
        }
        painter->restore();
    }

private:
    void refit() {
        prepareGeometryChange();
        update();
    }

    QChart* chart_;
    QAbstractSeries* series_;
    QList<double> rising_;
    QList<double> falling_;
    QColor risingColor_;
    QColor fallingColor_;
    std::function<QPainterPath(const QRectF&)> shape_;
    qreal barWidth_;
};

}  // namespace

QWidget* ChartMaker::make(const MediaKit::Chart& data, QWidget* parent) {
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setBackgroundRoundness(0);
    auto* x = new QBarCategoryAxis;
    x->append(data.labels);
    auto* y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    if (data.kind == MediaKit::Chart::Kind::bars) {
        auto* series = new QStackedBarSeries;
        auto* rising = new QBarSet(QStringLiteral("Value"));
        auto* falling = new QBarSet(QStringLiteral("Below zero"));
        rising->append(data.rising);
        falling->append(data.falling);
        // The series places the bars; they are painted over it in their own outline.
        for (QBarSet* set : {rising, falling}) {
            set->setColor(Qt::transparent);
            set->setBorderColor(Qt::transparent);
        }
        series->append(rising);
        series->append(falling);
        constexpr qreal barWidth = 0.6;
        series->setBarWidth(barWidth);
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
        new ShapedBars(chart, series, data, barWidth);
    } else {
        auto* line = new QLineSeries;
        line->append(data.curve);
        line->setPen(QPen(data.lineColor, data.lineWidth));
        auto* upper = new QLineSeries;
        upper->append(data.curve);
        auto* lower = new QLineSeries;
        for (const QPointF& p : data.curve) lower->append(p.x(), 0);
        auto* area = new QAreaSeries(upper, lower);
        upper->setParent(area);  // the area reads its edges but does not own them
        lower->setParent(area);
        QLinearGradient fill(0, 0, 0, 1);
        fill.setCoordinateMode(QGradient::ObjectMode);
        fill.setColorAt(0, data.fillTop);
        fill.setColorAt(1, data.fillBottom);
        area->setBrush(fill);
        area->setPen(Qt::NoPen);
        chart->addSeries(area);
        chart->addSeries(line);
        for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(area), static_cast<QAbstractSeries*>(line)}) {
            series->attachAxis(x);
            series->attachAxis(y);
        }
    }
    y->setRange(data.low, data.high);
    y->applyNiceNumbers();
    // As many decimals as the ticks' step needs: whole steps read "300", not "300.0".
    const double step = y->tickCount() > 1 ? (y->max() - y->min()) / (y->tickCount() - 1) : 0;
    int decimals = 0;
    while (decimals < 3 && step > 0 && std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    y->setLabelFormat(QStringLiteral("%.") + QString::number(decimals) + QStringLiteral("f"));
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(x), static_cast<QAbstractAxis*>(y)}) {
        axis->setLabelsColor(data.axisLabelColor);
        axis->setLabelsFont(data.axisLabelFont);
        axis->setGridLineColor(data.gridColor);
        axis->setLinePenColor(data.gridColor);
    }
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFixedHeight(data.height);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    view->setAccessibleName(data.accessibleName);
    return view;
}
