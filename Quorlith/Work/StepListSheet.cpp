/*
 * Shows a run's steps in a dialog with two pages: the list, and the page of one step. Both
 * constructors build the widgets first and then go through showSteps, which brings the title,
 * model, empty text, orb animation and open page in line with one set of steps. A followed job
 * repeats this on each change signal, while a finished list does it once. The model hands each row
 * to the delegate through its own roles. openStep_ holds the number of the step whose page is
 * open, and is empty while the list shows.
 */
#include "Quorlith/Work/StepListSheet.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/KeyedListModel.h"
#include "Quorlith/Stores/Work/LiveJobs.h"
#include "Quorlith/Work/LiveWorkRules.h"
#include "Quorlith/Work/StepDetailView.h"
#include "Quorlith/Work/StepNarration.h"
#include "Quorlith/Work/StepRows.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

using Step = HomeJobLive::Step;

namespace {

// Numbered from after Qt::UserRole so they cannot collide with Qt's own roles. The delegate
// rebuilds a row from these three values alone.
enum Role { StepRole = Qt::UserRole + 1, LiveRole, LastRole };

constexpr int rowInset = 16;

}  // namespace

// One shown step with its row's flags, kept by the step's number (and its place among the steps of
// that number): only the last row can be live, and only while the run goes on and its step has not
// ended.
struct StepRowRecord {
    QString key;
    Step step;
    bool live = false;
    bool last = false;
    // Compares the flags as well as the step, so a row that merely stops being the last or the
    // live one is unequal to its former self.
    friend bool operator==(const StepRowRecord&, const StepRowRecord&) = default;
};

// The shown steps of the sheet. A poll tells the rows that came and the ones that changed, never a
// reset, so the list keeps its current row, its selection and its scroll.
class StepListModel final : public KeyedListModel<StepRowRecord> {
public:
    StepListModel(QString botName, QObject* parent) : KeyedListModel(parent), botName_(std::move(botName)) {}

    void setSteps(const QList<Step>& shown, bool running) {
        QList<StepRowRecord> next;
        next.reserve(shown.size());
        QHash<qint64, int> seen;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const Step& step = shown.at(i);
            const bool last = i == shown.size() - 1;
            // A last step without a status counts as still running. With three steps in a running
            // job, row 2 is live when its status is missing or "running", and no row is live when
            // it is "done".
            const bool live = running && last && (!step.status || *step.status == QLatin1String("running"));
            // The count is read before it is raised, so steps numbered 7, 7, 8 get the keys "7#0",
            // "7#1" and "8#0". The keys stay distinct even when the numbers repeat.
            const int repeat = seen[step.n]++;
            next.append({QString::number(step.n) + QLatin1Char('#') + QString::number(repeat), step, live, last});
        }
        applyRows(rows_, std::move(next), [](const StepRowRecord& row) { return row.key; });
    }
    // These three accessors do not check the row: callers must pass one from 0 to rowCount() - 1,
    // as openRow, liveRow and data make sure of first.
    [[nodiscard]] Step step(int row) const { return rows_.at(row).step; }
    [[nodiscard]] bool live(int row) const { return rows_.at(row).live; }
    [[nodiscard]] StepRowFace face(int row) const {
        const StepRowRecord& record = rows_.at(row);
        return StepRowFace::of(record.step, record.live, record.last, botName_);
    }

    // A flat list: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows_.size()) return {};
        const StepRowRecord& record = rows_.at(index.row());
        switch (role) {
        case Qt::DisplayRole: return face(index.row()).title;
        case Qt::AccessibleTextRole: return face(index.row()).accessibleText();
        case Qt::AccessibleDescriptionRole: return face(index.row()).accessibleState();
        case StepRole: return QVariant::fromValue(record.step);
        case LiveRole: return record.live;
        case LastRole: return record.last;
        default: return {};
        }
    }

private:
    QString botName_;
    QList<StepRowRecord> rows_;
};

StepListRow::StepListRow(UiKit& kit, QString botName, QObject* parent)
    : QStyledItemDelegate(parent), kit_(kit), botName_(std::move(botName)) {}

// Measuring and painting both build the face here from the same roles, so a row's height is worked
// out from what is then drawn in it.
StepRowFace StepListRow::faceOf(const QModelIndex& index) const {
    return StepRowFace::of(index.data(StepRole).value<Step>(), index.data(LiveRole).toBool(), index.data(LastRole).toBool(),
                           botName_);
}

QSize StepListRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {option.rect.width(), StepRowPaint::height(faceOf(index))};
}

void StepListRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    StepRowPaint::paint(*painter, option.rect, faceOf(index),
                        {.hovered = bool(option.state & QStyle::State_MouseOver),
                         .focused = bool(option.state & QStyle::State_HasFocus),
                         .dark = kit_.desktop().dark(),
                         .still = kit_.calm()},
                        option.palette);
}

StepListSheet::StepListSheet(UiKit& kit, LiveJob& job, QString botName, QWidget* parent)
    : QDialog(parent), kit_(kit), botName_(std::move(botName)), job_(&job) {
    // The widgets must exist before the first fill, because showSteps writes to the title, the
    // model and the animation without checking them.
    setupContent();
    followJob();
    connect(&job, &LiveJob::changed, this, &StepListSheet::followJob);
}

StepListSheet::StepListSheet(UiKit& kit, QString title, QList<Step> steps, QString ranOn, QString botName, QWidget* parent)
    : QDialog(parent), kit_(kit), botName_(std::move(botName)), ranOn_(std::move(ranOn)) {
    // Reads ranOn_ to decide whether to add the "Ran on" line, so that member is set in the
    // initialiser list and cannot be supplied later.
    setupContent();
    // The summary counts the filtered steps, so hidden ones such as thinking do not appear in a
    // title above rows that leave them out.
    if (title.isEmpty()) title = StepNarration::stepsSummary(StepNarration::visibleSteps(steps));
    showSteps(title, steps, false);
}

void StepListSheet::setupContent() {
    setObjectName(QStringLiteral("steps.sheet"));
    setMinimumSize(leastWidth, leastHeight);
    resize(540, 600);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, Color::paper());
    setPalette(colors);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 16, 4);
    auto* close = new QLIconButton("xmark", QStringLiteral("Close"), QLIconSize::small, false, QLButtonPhase::idle(), std::nullopt,
                                   [this] { reject(); });
    close->setObjectName(QStringLiteral("steps.close"));
    bar->addWidget(close);
    // One line: a title longer than the bar ends in an ellipsis, and shows whole in its tooltip.
    title_ = new QLText(QString(), QLFont::headline(), QLText::Tone::primary, 1, this);
    title_->setObjectName(QStringLiteral("steps.title"));
    // With its width hint ignored, a long title is shortened to the room in the bar instead of
    // forcing the dialog wider.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(title_, 1, Qt::AlignVCenter);
    outer->addLayout(bar);

    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_, 1);

    auto* listPage = new QWidget(pages_);
    auto* column = new QVBoxLayout(listPage);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    list_ = new QListView(listPage);
    list_->setObjectName(QStringLiteral("steps.list"));
    list_->setAccessibleName(QStringLiteral("Steps"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    // Row heights depend on the step's face, so the view must ask for each one rather than reuse
    // the first.
    list_->setUniformItemSizes(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette listColors = list_->palette();
    // Lets the sheet's own background show through behind the rows.
    listColors.setColor(QPalette::Base, Qt::transparent);
    list_->setPalette(listColors);
    model_ = new StepListModel(botName_, list_);
    rowDelegate_ = new StepListRow(kit_, botName_, list_);
    list_->setModel(model_);
    list_->setItemDelegate(rowDelegate_);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { openRow(index.row()); });
    // Return arrives only as activated, while a mouse press can raise both signals, depending on
    // the platform's style. The second call is harmless because openRow ignores calls while a page
    // is open.
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { openRow(index.row()); });
    column->addWidget(list_, 1);
    empty_ = new QLabel(listPage);
    empty_->setObjectName(QStringLiteral("steps.empty"));
    empty_->setFont(QLFont::footnote());
    empty_->setContentsMargins(rowInset, 12, rowInset, 12);
    QPalette secondary = empty_->palette();
    secondary.setColor(QPalette::WindowText, Color::secondary());
    empty_->setPalette(secondary);
    column->addWidget(empty_);
    if (!ranOn_.isEmpty()) {
        ranOnLine_ = new QWidget(listPage);
        ranOnLine_->setObjectName(QStringLiteral("steps.ranOn"));
        ranOnLine_->setAccessibleName(QStringLiteral("Ran on ") + ranOn_);
        auto* line = new QHBoxLayout(ranOnLine_);
        line->setContentsMargins(rowInset, 12, rowInset, 12);
        auto* label = new QLabel(QStringLiteral("Ran on"), ranOnLine_);
        label->setFont(QLFont::footnote());
        label->setPalette(secondary);
        line->addWidget(label);
        line->addStretch(1);
        line->addSpacing(8);
        // Set to plain text below, because a QLabel otherwise guesses the format and could take
        // characters in the name for markup.
        auto* where = new QLabel(ranOn_, ranOnLine_);
        where->setFont(QLFont::footnote());
        where->setTextFormat(Qt::PlainText);
        line->addWidget(where);
        column->addWidget(ranOnLine_);
    }
    // Must be added first: back() returns to the list by page index 0.
    pages_->addWidget(listPage);

    detailPage_ = new StepPage(kit_, QStringLiteral("steps.back"), botName_, pages_);
    connect(detailPage_, &StepPage::backClicked, this, &StepListSheet::back);
    pages_->addWidget(detailPage_);

    // The live row's orb turns while it shows; only that row is drawn again.
    orbTurn_ = new QVariantAnimation(this);
    orbTurn_->setStartValue(0.0);
    orbTurn_->setEndValue(1.0);
    orbTurn_->setDuration(1000);
    // Loops without end, so showSteps has to stop it when no row is live.
    orbTurn_->setLoopCount(-1);
    connect(orbTurn_, &QVariantAnimation::valueChanged, this, [this] {
        // Looked up at every tick, since the live row can move or vanish while the animation runs.
        const int live = liveRow();
        if (live >= 0) list_->viewport()->update(list_->visualRect(model_->index(live)));
    });
}

void StepListSheet::followJob() {
    // The pointer clears itself when the job is destroyed; the sheet then keeps the last steps it
    // was given.
    if (!job_) return;
    const LiveWorkRules::JobView view{job_->live(), job_->steps(), job_->endedBy()};
    showSteps(LiveWorkRules::headline(view), view.steps, LiveWorkRules::isWaiting(view));
}

// The order matters: running_ and the model's rows must be up to date before emptyText and liveRow
// are asked, as both are worked out from them.
void StepListSheet::showSteps(const QString& title, const QList<Step>& steps, bool running) {
    steps_ = steps;
    running_ = running;
    setWindowTitle(title);
    setAccessibleName(title);
    // While a step's page is open the bar carries that step's title. The new list title is still
    // kept as the window title, from which back() restores it.
    if (!detail()) title_->setText(title);
    model_->setSteps(StepNarration::visibleSteps(steps), running);
    empty_->setText(emptyText());
    empty_->setVisible(!emptyText().isEmpty());
    list_->setVisible(rows() > 0);
    // In calm mode the animation stays stopped even with a live row.
    const bool turning = liveRow() >= 0 && !kit_.calm();
    if (turning && orbTurn_->state() != QAbstractAnimation::Running) orbTurn_->start();
    else if (!turning) orbTurn_->stop();
    // An open page follows the newest value of its step.
    if (openStep_) showDetail();
}

void StepListSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The keyboard starts on the steps, so arrows and Return work at once.
    if (rows() > 0 && !openStep_) list_->setFocus(Qt::ActiveWindowFocusReason);
}

QString StepListSheet::title() const { return windowTitle(); }

int StepListSheet::rows() const { return model_->rowCount(); }

int StepListSheet::liveRow() const {
    // Only the last row can carry the live flag, so one look is enough; an empty list gives -1.
    const int last = rows() - 1;
    return last >= 0 && model_->live(last) ? last : -1;
}

QString StepListSheet::emptyText() const {
    if (rows() > 0) return {};
    return running_ ? QStringLiteral("No steps yet.") : QStringLiteral("This run took no steps.");
}

void StepListSheet::openRow(int row) {
    if (row < 0 || row >= rows() || openStep_) return;
    // Keeps the step's number rather than its row, since later updates may shift the rows under an
    // open page.
    openStep_ = model_->step(row).n;
    showDetail();
}

// Needs openStep_ to be set. It searches the unfiltered steps_, so an open page keeps its content
// even when its step is no longer among the shown rows.
void StepListSheet::showDetail() {
    // The first step of the whole list with the row's number; none any more leaves the page empty.
    const Step* found = nullptr;
    for (const Step& step : std::as_const(steps_))
        if (step.n == *openStep_) {
            found = &step;
            break;
        }
    detailPage_->showStep(found);
    // Read only after showStep, so the title belongs to the step just put on the page.
    title_->setText(found ? detailPage_->detail()->title() : QString());
    if (pages_->currentWidget() != detailPage_) pages_->setCurrentWidget(detailPage_);
}

StepDetailView* StepListSheet::detail() const { return detailPage_->detail(); }

void StepListSheet::back() {
    detailPage_->clear();
    // Without this reset the next update would bring the page back, and openRow would refuse every
    // row.
    openStep_.reset();
    title_->setText(windowTitle());
    pages_->setCurrentIndex(0);
    list_->setFocus();
}

#include "moc_StepListSheet.cpp"
