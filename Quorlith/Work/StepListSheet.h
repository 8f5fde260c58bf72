#pragma once

#include "Quorlith/Wire/JobRecords.h"

#include <QDialog>
#include <QPointer>
#include <QStyledItemDelegate>

class LiveJob;
class QLabel;
class QLText;
class QListView;
class QStackedWidget;
class QVariantAnimation;
class StepDetailView;
class StepListModel;
struct StepRowFace;
class StepPage;
class UiKit;

// One row of a step list, drawn by the list itself so that runs of thousands of steps open at once
// (its look: StepRowPaint).
class StepListRow final : public QStyledItemDelegate {
    Q_OBJECT
public:
    StepListRow(UiKit& kit, QString botName, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
private:
    [[nodiscard]] StepRowFace faceOf(const QModelIndex& index) const;

    UiKit& kit_;
    QString botName_;
};

// The steps of one run as a timeline, newest at the bottom, the running one marked with the orb; a row
// opens the step's page in the sheet. It follows a live job's steps while open, or shows the steps of
// a finished answer with the "Ran on" line. Closed with its Close button or Escape.
class StepListSheet final : public QDialog {
    Q_OBJECT
public:
    // The steps of a job being followed; the title is the job's headline. `botName` is the main bot's
    // name, which the service's default bot name in the steps' words becomes.
    StepListSheet(UiKit& kit, LiveJob& job, QString botName, QWidget* parent = nullptr);
    // A constant list (a finished answer's); `ranOn` may be empty.
    StepListSheet(UiKit& kit, QString title, QList<HomeJobLive::Step> steps, QString ranOn, QString botName,
                  QWidget* parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] bool running() const { return running_; }
    [[nodiscard]] QListView* list() const { return list_; }
    // The shown rows and which one is live (-1: none).
    [[nodiscard]] int rows() const;
    [[nodiscard]] int liveRow() const;
    // "No steps yet." or "This run took no steps." when no row shows, else empty.
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] QString ranOn() const { return ranOn_; }
    // Opens the page of the step of row `row` (by its number, the first step with it).
    void openRow(int row);
    // The open step page, or null on the list.
    [[nodiscard]] StepDetailView* detail() const;
    void back();
    // The bar's title as shown.
    [[nodiscard]] QLText* titleText() const { return title_; }

    static constexpr int leastWidth = 460;
    static constexpr int leastHeight = 420;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupContent();
    void showSteps(const QString& title, const QList<HomeJobLive::Step>& steps, bool running);
    void followJob();
    void showDetail();

    UiKit& kit_;
    QString botName_;
    QPointer<LiveJob> job_;
    QList<HomeJobLive::Step> steps_;
    bool running_ = false;
    QString ranOn_;
    QLText* title_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QListView* list_ = nullptr;
    StepListModel* model_ = nullptr;
    StepListRow* rowDelegate_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* ranOnLine_ = nullptr;
    StepPage* detailPage_ = nullptr;
    std::optional<qint64> openStep_;
    QVariantAnimation* orbTurn_ = nullptr;
};
