#include "Quorlith/Media/ChartMaker.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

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
