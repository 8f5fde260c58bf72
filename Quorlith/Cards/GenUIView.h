#pragma once

#include "Quorlith/Stores/Chat/CardWork.h"
#include "Quorlith/Wire/UiBlocks.h"

#include <QList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QLButton;
class QLIconButton;
class QMenu;
class PlanCard;
class Router;

// One generated block of a bot's message: figures, a chart, rows, moments, a call to action or a step
// plan. It only draws; its buttons go through the link router, and the plan's run sends the filled-in
// plan through `onAsk` (a plan's answers and run kept in `plan` when given, else in the view). A block of a type it does not know draws nothing and takes no room, nor does a
// chart when the media module that draws charts cannot be loaded.
class GenUIView final : public QWidget {
    Q_OBJECT
public:
    // `botName` is the main bot's name, which the service's default bot name in its words becomes.
    GenUIView(UiBlock block, QString botName, std::function<void(const QString&)> onAsk, Router& router,
              std::function<void(const QUrl&)> openURL, QWidget* parent = nullptr,
              std::shared_ptr<PlanWork> plan = nullptr);

    [[nodiscard]] const UiBlock& block() const { return block_; }
    [[nodiscard]] bool isEmpty() const {
        return block_.kind() == UiBlock::Kind::unknown || (block_.kind() == UiBlock::Kind::chart && !chart_);
    }
    // The chart block's chart (a QChartView of the media module), if it has one.
    [[nodiscard]] QWidget* chartView() const { return chart_; }
    // The buttons shown on an action block's line, and the ones behind "More".
    [[nodiscard]] const QList<QLButton*>& buttons() const { return buttons_; }
    [[nodiscard]] QLIconButton* moreButton() const { return more_; }
    [[nodiscard]] QMenu* moreMenu() const { return menu_; }
    [[nodiscard]] PlanCard* planCard() const { return plan_; }

    // The colour of a mood in each place it is drawn (none is nothing).
    enum class Place { stateDot, rowValue, statValue, chart };
    [[nodiscard]] static QColor moodColor(std::optional<UiMood> mood, Place place);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

private:
    void buildStats(const UiBlock::Stats& stats);
    void buildChart(const UiBlock::Chart& chart);
    void buildList(const UiBlock::List& list);
    void buildTimeline(const UiBlock::Timeline& timeline);
    void buildAction(const UiBlock::Action& action);
    void press(const UiButton& button);

    UiBlock block_;
    QString botName_;
    std::function<void(const QString&)> onAsk_;
    Router& router_;
    std::function<void(const QUrl&)> openURL_;
    QWidget* chart_ = nullptr;
    QList<QLButton*> buttons_;
    QLIconButton* more_ = nullptr;
    QMenu* menu_ = nullptr;
    PlanCard* plan_ = nullptr;
};
