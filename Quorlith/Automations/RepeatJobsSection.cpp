/*
 * Lists the shared store's saved jobs as rows, with a tip above them and, once the store has
 * loaded and holds none, a button that leads to chat. Each showing starts a load, and the store's
 * change signal runs render, which fills the rows again, so data always passes through the store.
 * Clicks go out through the navigation callbacks, which may be unset and are checked first. The
 * words under a job's name come from lineItems, and the row's colouring relies on their order.
 * followFixes ties the tip to a second source, the cache of proposed fixes.
 */
#include "Quorlith/Automations/RepeatJobsSection.h"

#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Stores/Tools/HealCache.h"

#include <algorithm>

#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "Quorlith/Views/NeedsServer.h"
#include "Quorlith/Views/QLTip.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <iterator>
#include <QVBoxLayout>

namespace {
// A job without a status, or with one other than these two, gets the neutral colour; an empty
// optional equals neither word.
QColor statusColor(const std::optional<QString>& status) {
    if (status == QStringLiteral("failed")) return Color::red();
    if (status == QStringLiteral("ok")) return Color::positive();
    return Color::secondary();
}
// A job's row: its name over the line of what it does, opening the job's page.
class JobRow final : public ButtonRow {
public:
    explicit JobRow(QWidget* content) : ButtonRow(content) {}
    static JobRow* make() {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 2, 0, 2);
        column->setSpacing(3);
        auto* name = new QLText(QString(), QLFont::body(QFont::Medium), QLText::Tone::primary, 2);
        column->addWidget(name);
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* row = new JobRow(content);
        row->name_ = name;
        // The loop takes the pointers by reference so that it fills the row's own array. There are
        // three labels because lineItems returns at most three parts.
        for (QLText*& item : row->items_) {
            item = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 1);
            line->addWidget(item);
        }
        line->addStretch(1);
        column->addLayout(line);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->button()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The status's colour is one of the appearance in force: taken again when it changes.
        new AppearanceWatch(row, [row] { row->paintStatus(); });
        return row;
    }
    // Fills a new or reused row. The time is passed in so that all rows of one render count from
    // the same moment.
    void setJob(const QLSavedJob& job, const QDateTime& now) {
        name_->setText(job.name);
        const QStringList items = RepeatJobsSection::lineItems(job, now);
        // Labels beyond the parts are hidden and emptied, since a reused row may hold older text.
        // A paused job without a status gives just "Paused", so the second and third labels
        // disappear.
        for (qsizetype i = 0; i < qsizetype(std::size(items_)); ++i) {
            QLText* item = items_[i];
            item->setVisible(i < items.size());
            item->setText(i < items.size() ? items[i] : QString());
        }
        // Kept so that paintStatus can colour the label again after an appearance change, when no
        // job is at hand.
        status_ = job.lastStatus;
        paintStatus();
        button()->setAccessibleName(job.name + QStringLiteral(", ") + items.join(QStringLiteral(", ")));
    }
    // The status, if there is one, is always the second part, so index 1 is coloured only when
    // status_ is set. Without it, "Daily" and "Next ..." put the next run at index 1, and that
    // must keep its plain tone. A new order in lineItems needs a change here too.
    void paintStatus() {
        for (qsizetype i = 0; i < qsizetype(std::size(items_)); ++i)
            items_[i]->setColor(status_ && i == 1 ? std::optional<QColor>(statusColor(status_)) : std::nullopt);
    }

private:
    std::optional<QString> status_;
    QLText* name_ = nullptr;
    QLText* items_[3] = {};
};

}  // namespace

RepeatJobsSection::RepeatJobsSection(RepeatJobsStore& store, ServerFeatures& features, Preferences& preferences,
                                     AutomationsNav nav, QWidget* parent)
    : QWidget(parent), store_(&store), preferences_(preferences), nav_(std::move(nav)) {
    setObjectName(QStringLiteral("automations.repeatJobs"));
    // The form's whole width, so each row's trailing items stand at its edge.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* header = new QLText(QStringLiteral("Repeat jobs"), QLFont::headline(), QLText::Tone::primary, 1, this);
    header->setAccessibleName(QStringLiteral("Repeat jobs"));
    layout->addWidget(header);
    auto* tip = tip_ = new QLTipRow(preferences_, {QLTip{QStringLiteral("repeatJobs"), QStringLiteral("Repeat jobs"),
                                                  QStringLiteral("Saved steps that run on a schedule. The model only steps in where judgment is needed.")}},
                             this);
    layout->addWidget(tip);
    rows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 2, -1}, this);
    rows_->setObjectName(QStringLiteral("repeatJobs.rows"));
    layout->addWidget(rows_);
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(4);
        column->addWidget(new QLText(QStringLiteral("Set one up in chat"), QLFont::body(QFont::Medium), QLText::Tone::primary, 0));
        column->addWidget(new QLText(QStringLiteral("Say what should happen and how often. It is saved once as steps that run the same way every time."),
                                     QLFont::caption(), QLText::Tone::secondary, 0));
        auto* button = new QLRowButton(content, this);
        button->setObjectName(QStringLiteral("repeatJobs.setUpInChat"));
        button->setAccessibleName(QStringLiteral("Set one up in chat"));
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (nav_.toChat) nav_.toChat(chatDraft);
        });
        setUp_ = button;
        layout->addWidget(button);
    }
    error_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, this);
    error_->setObjectName(QStringLiteral("repeatJobs.error"));
    layout->addWidget(error_);
    new NeedsServer(*this, features, ServerFeatures::Feature::savedJobs);
    // Connected after all widgets exist, because render uses them unchecked; the call that follows
    // shows jobs the store may already hold.
    connect(store_, &RepeatJobsStore::changed, this, &RepeatJobsSection::render);
    render();
}

// Gives one to three parts. An enabled job with cadence "Daily", a status and a next run gives all
// three; the same job paused gives "Paused" and the status, as its next run is left out even if a
// time is set.
QStringList RepeatJobsSection::lineItems(const QLSavedJob& job, const QDateTime& now) {
    QStringList items{job.enabled ? job.cadence : QStringLiteral("Paused")};
    if (job.lastStatus) items.append(stepStatusWords(*job.lastStatus));
    if (job.enabled && job.nextRunAt) items.append(QStringLiteral("Next ") + relativeDateText(job.nextRunAt, now));
    return items;
}

void RepeatJobsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The store goes in as a parameter, not a capture, so it lives in the coroutine's frame after
    // the temporary lambda is gone.
    [](QPointer<RepeatJobsStore> store) -> QCoro::Task<> {
        if (store) co_await store->load();
    }(store_);
}

void RepeatJobsSection::render() {
    if (!store_) return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    rows_->setItems<JobRow>(
        store_->jobs(), [](const QLSavedJob& job) { return job.id; },
        [this, now](const QLSavedJob& job) {
            JobRow* row = JobRow::make();
            row->button()->setObjectName(QStringLiteral("repeatJob.") + job.id);
            row->setJob(job, now);
            // The id can be captured by value because it is also the row's key: a row that is
            // filled again still belongs to the same job. Only the id is passed on, so the page
            // looks the job up itself.
            connect(row->button(), &QAbstractButton::clicked, this, [this, id = job.id] {
                if (nav_.push) nav_.push(QVariant::fromValue(RepeatJobPage{id}));
            });
            return row;
        },
        [now](JobRow* row, const QLSavedJob& job) { row->setJob(job, now); });
    // Waits for the first load, so that people who have jobs aren't invited to set one up while
    // the list is still on its way.
    setUp_->setVisible(store_->loaded() && store_->jobs().isEmpty());
    error_->setText(store_->error().value_or(QString()));
    error_->setVisible(store_->error().has_value());
}

#include "moc_RepeatJobsSection.cpp"

// Judges the tip once now and again at each change of the cache. The connection ends when either
// object is destroyed. Call it once per cache, as each call adds another connection.
void RepeatJobsSection::followFixes(HealCache& fixes) {
    QPointer<HealCache> cache(&fixes);
    auto follow = [this, cache] {
        if (!cache) return;
        const bool waiting = std::any_of(cache->proposals().cbegin(), cache->proposals().cend(),
                                         [](const QLHealProposal& p) { return p.state == QLatin1String("proposed"); });
        // With no fix waiting, the tip still needs something current to show; one "proposed" entry
        // is enough to hide it.
        tip_->setVisible(!waiting && tip_->current());
    };
    connect(&fixes, &HealCache::changed, this, follow);
    follow();
}
