#include "Quorlith/Media/ChartMaker.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <cmath>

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
        rising->setColor(data.risingColor);
        rising->setBorderColor(data.risingColor);
        falling->setColor(data.fallingColor);
        falling->setBorderColor(data.fallingColor);
        series->append(rising);
        series->append(falling);
        series->setBarWidth(0.6);
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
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
