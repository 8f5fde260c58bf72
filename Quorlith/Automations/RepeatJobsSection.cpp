#include "Quorlith/Automations/RepeatJobsSection.h"

#include "Quorlith/Design/LayoutRefill.h"
#include "Quorlith/Stores/Tools/HealCache.h"

#include <algorithm>

#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "Quorlith/Views/NeedsServer.h"
#include "Quorlith/Views/QLTip.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
QColor statusColor(const std::optional<QString>& status) {
    if (status == QStringLiteral("failed")) return Color::red();
    if (status == QStringLiteral("ok")) return Color::positive();
    return Color::secondary();
}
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
    auto* rows = new QWidget(this);
    rows_ = new QVBoxLayout(rows);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(2);
    layout->addWidget(rows);
    new NeedsServer(*this, features, ServerFeatures::Feature::savedJobs);
    connect(store_, &RepeatJobsStore::changed, this, &RepeatJobsSection::render);
    render();
}

QStringList RepeatJobsSection::lineItems(const QLSavedJob& job, const QDateTime& now) {
    QStringList items{job.enabled ? job.cadence : QStringLiteral("Paused")};
    if (job.lastStatus) items.append(stepStatusWords(*job.lastStatus));
    if (job.enabled && job.nextRunAt) items.append(QStringLiteral("Next ") + relativeDateText(job.nextRunAt, now));
    return items;
}

void RepeatJobsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    [](QPointer<RepeatJobsStore> store) -> QCoro::Task<> {
        if (store) co_await store->load();
    }(store_);
}

void RepeatJobsSection::render() {
    clearForRefill(rows_);
    if (!store_) return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QLSavedJob& job : store_->jobs()) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 2, 0, 2);
        column->setSpacing(3);
        column->addWidget(new QLText(job.name, QLFont::body(QFont::Medium), QLText::Tone::primary, 2));
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        const QStringList items = lineItems(job, now);
        for (qsizetype i = 0; i < items.size(); ++i) {
            auto* item = new QLText(items[i], QLFont::caption(), QLText::Tone::secondary, 1);
            if (job.lastStatus && i == 1) item->setColor(statusColor(job.lastStatus));
            line->addWidget(item);
        }
        line->addStretch(1);
        column->addLayout(line);
        auto* row = new QLRowButton(content);
        row->setObjectName(QStringLiteral("repeatJob.") + job.id);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->setAccessibleName(job.name + QStringLiteral(", ") + items.join(QStringLiteral(", ")));
        connect(row, &QAbstractButton::clicked, this, [this, id = job.id] {
            if (nav_.push) nav_.push(QVariant::fromValue(RepeatJobPage{id}));
        });
        rows_->addWidget(row);
    }
    if (store_->loaded() && store_->jobs().isEmpty()) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(4);
        column->addWidget(new QLText(QStringLiteral("Set one up in chat"), QLFont::body(QFont::Medium), QLText::Tone::primary, 0));
        column->addWidget(new QLText(QStringLiteral("Say what should happen and how often. It is saved once as steps that run the same way every time."),
                                     QLFont::caption(), QLText::Tone::secondary, 0));
        auto* button = new QLRowButton(content);
        button->setObjectName(QStringLiteral("repeatJobs.setUpInChat"));
        button->setAccessibleName(QStringLiteral("Set one up in chat"));
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (nav_.toChat) nav_.toChat(chatDraft);
        });
        rows_->addWidget(button);
    }
    if (store_->error()) {
        auto* error = new QLText(*store_->error(), QLFont::footnote(), QLText::Tone::secondary, 0);
        error->setObjectName(QStringLiteral("repeatJobs.error"));
        rows_->addWidget(error);
    }
}

#include "moc_RepeatJobsSection.cpp"

void RepeatJobsSection::followFixes(HealCache& fixes) {
    QPointer<HealCache> cache(&fixes);
    auto follow = [this, cache] {
        if (!cache) return;
        const bool waiting = std::any_of(cache->proposals().cbegin(), cache->proposals().cend(),
                                         [](const QLHealProposal& p) { return p.state == QLatin1String("proposed"); });
        tip_->setVisible(!waiting && tip_->current());
    };
    connect(&fixes, &HealCache::changed, this, follow);
    follow();
}
