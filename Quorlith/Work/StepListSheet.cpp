#include "Quorlith/Work/StepListSheet.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/KeyedListModel.h"
#include "Quorlith/Stores/Work/LiveJobs.h"
#include "Quorlith/VoiceCore/Thinking/ThinkingOrb.h"
#include "Quorlith/Work/DiffText.h"
#include "Quorlith/Work/LiveWorkRules.h"
#include "Quorlith/Work/StepDetailView.h"
#include "Quorlith/Work/StepNarration.h"

#include <QAbstractListModel>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

using Step = HomeJobLive::Step;

namespace {

enum Role { StepRole = Qt::UserRole + 1, LiveRole, LastRole, DetailRole, FailedRole };

constexpr int rowInset = 16;
constexpr int rowPad = 10;
constexpr int rowMinimum = 52;

QFont rowDiffFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(QLFont::caption().pixelSize() > 0 ? QLFont::caption().pixelSize() : 10);
    return font;
}

QString rowFileName(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

}  // namespace

// One shown step with its row's flags, kept by the step's number (and its place among the steps of
// that number): only the last row can be live, and only while the run goes on and its step has not
// ended.
struct StepRowRecord {
    QString key;
    Step step;
    bool live = false;
    bool last = false;
    friend bool operator==(const StepRowRecord&, const StepRowRecord&) = default;
};

// The shown steps of the sheet. A poll tells the rows that came and the ones that changed, never a
// reset, so the list keeps its current row, its selection and its scroll.
class StepListModel final : public KeyedListModel<StepRowRecord> {
public:
    using KeyedListModel::KeyedListModel;

    void setSteps(const QList<Step>& shown, bool running) {
        QList<StepRowRecord> next;
        next.reserve(shown.size());
        QHash<qint64, int> seen;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const Step& step = shown.at(i);
            const bool last = i == shown.size() - 1;
            const bool live = running && last && (!step.status || *step.status == QLatin1String("running"));
            const int repeat = seen[step.n]++;
            next.append({QString::number(step.n) + QLatin1Char('#') + QString::number(repeat), step, live, last});
        }
        applyRows(rows_, std::move(next), [](const StepRowRecord& row) { return row.key; });
    }
    [[nodiscard]] Step step(int row) const { return rows_.at(row).step; }
    [[nodiscard]] bool live(int row) const { return rows_.at(row).live; }
    [[nodiscard]] QString title(int row) const {
        return live(row) ? StepNarration::liveLine(rows_.at(row).step) : StepNarration::doneLine(rows_.at(row).step);
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows_.size()) return {};
        const int row = index.row();
        const StepRowRecord& record = rows_.at(row);
        const Step& step = record.step;
        const bool failed = step.status == QLatin1String("error");
        switch (role) {
        case Qt::DisplayRole: return title(row);
        case Qt::AccessibleTextRole: {
            const std::optional<QString> detail = StepNarration::detailLine(step, title(row));
            return detail ? title(row) + QStringLiteral(", ") + *detail : title(row);
        }
        case Qt::AccessibleDescriptionRole:
            return record.live ? QStringLiteral("Working") : failed ? QStringLiteral("Failed") : QStringLiteral("Done");
        case StepRole: return QVariant::fromValue(step);
        case LiveRole: return record.live;
        case LastRole: return record.last;
        case DetailRole: {
            const std::optional<QString> detail = StepNarration::detailLine(step, title(row));
            return detail ? QVariant(*detail) : QVariant();
        }
        case FailedRole: return failed;
        default: return {};
        }
    }

private:
    QList<StepRowRecord> rows_;
};

StepListRow::StepListRow(UiKit& kit, QObject* parent) : QStyledItemDelegate(parent), kit_(kit) {}

QSize StepListRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    int height = rowPad + QFontMetrics(QLFont::body()).height();
    if (index.data(DetailRole).isValid()) height += 2 + QFontMetrics(QLFont::footnote()).height();
    if (index.data(StepRole).value<Step>().diff) height += 2 + QFontMetrics(rowDiffFont()).height();
    height += rowPad;
    return {option.rect.width(), std::max(rowMinimum, height)};
}

void StepListRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Step step = index.data(StepRole).value<Step>();
    const bool live = index.data(LiveRole).toBool();
    const bool last = index.data(LastRole).toBool();
    const bool dark = kit_.desktop().dark();
    const QRect row = option.rect.adjusted(rowInset / 2, 0, -rowInset / 2, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(row), 8, 8);
        painter->fillPath(shape, Color::withOpacity(Color::primary(), 0.05));
    }
    if (option.state & QStyle::State_HasFocus) FocusRing::paint(*painter, QRectF(row).adjusted(1, 1, -1, -1), 8, option.palette);

    // The timeline column: the icon, and a line from under it to the next row.
    const int left = option.rect.left() + rowInset;
    const int top = option.rect.top() + rowPad;
    if (!last) {
        painter->setPen(QPen(Color::separator(dark), 1));
        painter->drawLine(QPointF(left + 12.5, top + 26), QPointF(left + 12.5, option.rect.bottom() + 1));
    }
    const QRectF icon(left, top, 24, 24);
    painter->fillRect(icon, adaptiveBackground(dark));
    if (live) {
        const OrbState state = OrbStates::forActivity(StepNarration::stepKind(step), step.tool, std::nullopt, false);
        ThinkingOrb::paint(*painter, QRectF(left + 3, top + 3, 18, 18), state, dark, kit_.calm() ? ThinkingOrb::stillTime : ThinkingOrb::clock());
    } else if (const std::optional<QString> server = StepNarration::mcpServerName(step)) {
        LogoView::paint(*painter, QRectF(left + 2, top + 2, 20, 20), *server, StepNarration::stepSymbol(step));
    } else {
        Glyphs::paint(*painter, QRectF(left + 5, top + 5, 14, 14), StepNarration::stepSymbol(step), adaptiveSecondaryLabel(dark));
    }

    // The chevron at the trailing edge, 4 below the top.
    const int right = option.rect.right() - rowInset;
    Glyphs::paint(*painter, QRectF(right - 10, top + 4, 10, 10), SymbolName("chevron.right"), Color::tertiary());

    // The text column.
    const int textLeft = left + 24 + 12;
    const int textWidth = std::max(0, right - 10 - 12 - textLeft);
    int y = top;
    const QFontMetrics titleMetrics(QLFont::body());
    const bool failed = index.data(FailedRole).toBool();
    const int warning = failed ? 6 + 12 : 0;
    const QString title = titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, std::max(0, textWidth - warning));
    painter->setFont(QLFont::body());
    painter->setPen(adaptiveLabel(dark));
    painter->drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (failed) {
        const int x = textLeft + titleMetrics.horizontalAdvance(title) + 6;
        Glyphs::paint(*painter, QRectF(x, y + (titleMetrics.height() - 11) / 2.0, 11, 11), SymbolName("exclamationmark.triangle"),
                      adaptiveSecondaryLabel(dark));
    }
    y += titleMetrics.height();
    if (const QVariant detail = index.data(DetailRole); detail.isValid()) {
        const QFontMetrics metrics(QLFont::footnote());
        y += 2;
        painter->setFont(QLFont::footnote());
        painter->setPen(adaptiveSecondaryLabel(dark));
        painter->drawText(QRect(textLeft, y, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(detail.toString(), Qt::ElideRight, textWidth));
        y += metrics.height();
    }
    if (step.diff) {
        const QFont font = rowDiffFont();
        const QFontMetrics metrics(font);
        y += 2;
        painter->setFont(font);
        int x = textLeft;
        const auto part = [&](const QString& text, const QColor& color) {
            painter->setPen(color);
            painter->drawText(QRect(x, y, std::max(0, textLeft + textWidth - x), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(text, Qt::ElideMiddle, std::max(0, textLeft + textWidth - x)));
            x += metrics.horizontalAdvance(text) + 6;
        };
        if (step.diff->added) part(QStringLiteral("+") + QString::number(*step.diff->added), DiffColors::added(dark));
        if (step.diff->removed) part(QStringLiteral("-") + QString::number(*step.diff->removed), DiffColors::removed(dark));
        if (step.diff->path) part(rowFileName(*step.diff->path), adaptiveSecondaryLabel(dark));
    }
    painter->restore();
}

StepListSheet::StepListSheet(UiKit& kit, LiveJob& job, QWidget* parent) : QDialog(parent), kit_(kit), job_(&job) {
    setupContent();
    followJob();
    connect(&job, &LiveJob::changed, this, &StepListSheet::followJob);
}

StepListSheet::StepListSheet(UiKit& kit, QString title, QList<Step> steps, QString ranOn, QWidget* parent)
    : QDialog(parent), kit_(kit), ranOn_(std::move(ranOn)) {
    setupContent();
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
    title_ = new QLabel(this);
    title_->setFont(QLFont::headline());
    title_->setTextFormat(Qt::PlainText);
    bar->addWidget(title_, 1);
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
    list_->setUniformItemSizes(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette listColors = list_->palette();
    listColors.setColor(QPalette::Base, Qt::transparent);
    list_->setPalette(listColors);
    model_ = new StepListModel(list_);
    rowDelegate_ = new StepListRow(kit_, list_);
    list_->setModel(model_);
    list_->setItemDelegate(rowDelegate_);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { openRow(index.row()); });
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
        auto* where = new QLabel(ranOn_, ranOnLine_);
        where->setFont(QLFont::footnote());
        where->setTextFormat(Qt::PlainText);
        line->addWidget(where);
        column->addWidget(ranOnLine_);
    }
    pages_->addWidget(listPage);

    detailPage_ = new QWidget(pages_);
    auto* detailColumn = new QVBoxLayout(detailPage_);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    auto* backButton = new QPushButton(QStringLiteral("Back"), detailPage_);
    backButton->setObjectName(QStringLiteral("steps.back"));
    backButton->setFlat(true);
    // Return on a step opens it: no button of the sheet takes Return for itself.
    backButton->setAutoDefault(false);
    backButton->setIcon(QIcon(Glyphs::pixmap(SymbolName("chevron.left"), 12, Color::secondary(), devicePixelRatioF())));
    connect(backButton, &QPushButton::clicked, this, &StepListSheet::back);
    auto* backLine = new QHBoxLayout;
    backLine->setContentsMargins(8, 0, 8, 0);
    backLine->addWidget(backButton);
    backLine->addStretch(1);
    detailColumn->addLayout(backLine);
    pages_->addWidget(detailPage_);

    // The live row's orb turns while it shows; only that row is drawn again.
    orbTurn_ = new QVariantAnimation(this);
    orbTurn_->setStartValue(0.0);
    orbTurn_->setEndValue(1.0);
    orbTurn_->setDuration(1000);
    orbTurn_->setLoopCount(-1);
    connect(orbTurn_, &QVariantAnimation::valueChanged, this, [this] {
        const int live = liveRow();
        if (live >= 0) list_->viewport()->update(list_->visualRect(model_->index(live)));
    });
}

void StepListSheet::followJob() {
    if (!job_) return;
    const LiveWorkRules::JobView view{job_->live(), job_->steps(), job_->endedBy()};
    showSteps(LiveWorkRules::headline(view), view.steps, LiveWorkRules::isWaiting(view));
}

void StepListSheet::showSteps(const QString& title, const QList<Step>& steps, bool running) {
    steps_ = steps;
    running_ = running;
    setWindowTitle(title);
    setAccessibleName(title);
    if (!detail_) title_->setText(title);
    model_->setSteps(StepNarration::visibleSteps(steps), running);
    empty_->setText(emptyText());
    empty_->setVisible(!emptyText().isEmpty());
    list_->setVisible(rows() > 0);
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
    const int last = rows() - 1;
    return last >= 0 && model_->live(last) ? last : -1;
}

QString StepListSheet::emptyText() const {
    if (rows() > 0) return {};
    return running_ ? QStringLiteral("No steps yet.") : QStringLiteral("This run took no steps.");
}

void StepListSheet::openRow(int row) {
    if (row < 0 || row >= rows() || openStep_) return;
    openStep_ = model_->step(row).n;
    showDetail();
}

void StepListSheet::showDetail() {
    // The first step of the whole list with the row's number; none any more leaves the page empty.
    const Step* found = nullptr;
    for (const Step& step : std::as_const(steps_))
        if (step.n == *openStep_) {
            found = &step;
            break;
        }
    if (found && detail_) {
        // The open page takes the step's new values in place: its scroll and the keyboard stay.
        detail_->setStep(*found);
        detail_->show();
        title_->setText(detail_->title());
    } else if (found) {
        detail_ = new StepDetailView(kit_, *found, detailPage_);
        detailPage_->layout()->addWidget(detail_);
        title_->setText(detail_->title());
    } else {
        if (detail_) detail_->hide();
        title_->setText(QString());
    }
    if (pages_->currentWidget() != detailPage_) pages_->setCurrentWidget(detailPage_);
}

void StepListSheet::back() {
    delete detail_;
    detail_ = nullptr;
    openStep_.reset();
    title_->setText(windowTitle());
    pages_->setCurrentIndex(0);
    list_->setFocus();
}

#include "moc_StepListSheet.cpp"
