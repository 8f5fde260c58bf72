#pragma once

#include "Quorlith/Wire/JobRecords.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QLChevron;
class KeyedRows;
class VirtualColumn;
class LiveJob;
class QAbstractButton;
class QLabel;
class QLRow;
class QLText;
class QStackedWidget;
class StepDetailView;
class StepPage;
class StepRowButton;
class UiKit;
class QVariantAnimation;
namespace QLMotion {
struct Animation;
}

// The "Background tasks" of a run: the run itself and each of its sub-tasks, split into what runs and
// what has finished, with how long each has run, its steps, and Stop for the run. It follows the job's
// follower while open and keeps nothing of its own but whether the finished list is open.
class BackgroundTasksSheet final : public QDialog {
    Q_OBJECT
public:
    // One row: the run ("run") or a sub-task ("task-2").
    struct Item {
        QString id;
        QString title;
        QString kind;
        std::optional<QDateTime> since;
        bool running = false;
        bool failed = false;
        QList<HomeJobLive::Step> steps;
        bool stoppable = false;
        friend bool operator==(const Item&, const Item&) = default;
    };

    // `stop` asks for the run's cancel (the card's stop). `botName` is the main bot's name, which the
    // service's default bot name in the steps' words becomes.
    BackgroundTasksSheet(UiKit& kit, LiveJob& job, std::function<void()> stop, QString botName, QWidget* parent = nullptr);

    // The rows for a record and the steps known so far.
    [[nodiscard]] static QList<Item> items(const std::optional<HomeJobLive>& live, const QList<HomeJobLive::Step>& steps);
    // "Bot job, 2 min 5 s, 3 steps": the kind, the time since the start while running, the step count.
    [[nodiscard]] static QString metaLine(const Item& item, const QDateTime& now);

    [[nodiscard]] QList<Item> shownItems() const { return items_; }
    [[nodiscard]] bool finishedOpen() const { return showFinished_; }
    void setFinishedOpen(bool open);
    // The curve the finished list opens and closes on (its chevron's quarter turn): the 0.25 s spring,
    // or the 0.18 s ease-in-out under reduced motion.
    [[nodiscard]] static QLMotion::Animation finishedMotion();
    // The chevron's turn while it runs.
    [[nodiscard]] QVariantAnimation* chevronTurn() const;
    // Opens the steps page of the row with this id (nothing when it is gone).
    void openItem(const QString& id);
    [[nodiscard]] QString openItemId() const { return openItem_.value_or(QString()); }
    // The open row's steps as rows, in order, those made near the view (none on the list).
    [[nodiscard]] QList<StepRowButton*> stepRows() const;
    // Opens the page of the open row's step with this number (the first step with it).
    void openStep(qint64 n);
    // The open step's page, or null.
    [[nodiscard]] StepDetailView* stepDetail() const;
    // One page back: from a step to its row's steps, from the steps to the list.
    void back();

    static constexpr int leastWidth = 460;
    static constexpr int leastHeight = 420;

private:
    void setupContent();
    // Shows the job's rows in the parts made once: rows kept by id, texts set in place.
    void refresh();
    void refreshSteps();
    QLRow* row(const Item& item, const QDateTime& now);
    void setRow(QLRow* row, const Item& item, const QDateTime& now);

    UiKit& kit_;
    QString botName_;
    QPointer<LiveJob> job_;
    std::function<void()> stop_;
    QList<Item> items_;
    bool showFinished_ = false;
    bool turnNow_ = false;
    bool closing_ = false;
    std::optional<QString> openItem_;
    QStackedWidget* pages_ = nullptr;
    QWidget* listContent_ = nullptr;
    QLabel* nothingRunning_ = nullptr;
    KeyedRows* runningRows_ = nullptr;
    QWidget* finishedBlock_ = nullptr;
    QAbstractButton* finishedToggle_ = nullptr;
    QLText* finishedCount_ = nullptr;
    QLChevron* finishedChevron_ = nullptr;
    KeyedRows* finishedRows_ = nullptr;
    QWidget* stepsPage_ = nullptr;
    QLabel* stepsTitle_ = nullptr;
    QLabel* noSteps_ = nullptr;
    VirtualColumn* stepRows_ = nullptr;
    StepPage* stepPage_ = nullptr;
    std::optional<qint64> openStep_;
};
