/*
 * Shows the fixed levels as choice rows and saves a picked one through the store. The store's page
 * stays the source of the current level: pick() marks a row busy and starts the save, finish()
 * records the outcome, and both redraw through refresh(), which also runs on each store change.
 * busy_ holds the id being saved and blocks further picks until finish() clears it.
 */
#include "Quorlith/Bots/rows/BotAskLevelPage.h"

#include "Quorlith/Bots/rows/BotChoiceRow.h"
#include "Quorlith/Bots/rows/BotRowPageFrame.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"

#include <QPointer>
#include <QVBoxLayout>

// The ids are what the store's page is matched against and what a save sends. The order here is
// the order on screen, and refresh() relies on it to pair rows_ with levels.
const QList<BotAskLevelPage::Level>& BotAskLevelPage::levels() {
    static const QList<Level> table{
        {QStringLiteral("everything_out"), QStringLiteral("I ask before anything goes out"),
         QStringLiteral("I ask you before I send, post, pay or change anything.")},
        {QStringLiteral("money_and_deletes"), QStringLiteral("I ask for money and deletes only"),
         QStringLiteral("I send and change things on my own. I ask before I move money or delete anything.")},
        {QStringLiteral("nothing"), QStringLiteral("I ask for nothing"),
         QStringLiteral("I do it all on my own and tell you after.")},
    };
    return table;
}

BotAskLevelPage::BotAskLevelPage(BotPageStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setWindowTitle(QStringLiteral("How much I ask"));
    frame_ = new BotRowPageFrame(QStringLiteral("How much I ask"), QStringLiteral("Pick how often I check with you first."),
                                 std::nullopt, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);
    const auto& table = levels();
    for (qsizetype index = 0; index < table.size(); ++index) {
        // A copy, because the row's click handler keeps the level after this loop has moved on.
        const Level level = table[index];
        auto* row = new BotChoiceRow(level.title, level.line, [this, level] { pick(level); });
        row->setObjectName(QStringLiteral("botask.") + level.id);
        rows_.append(row);
        frame_->content()->addWidget(row);
        // Dividers go between rows, so three levels get two.
        if (index + 1 < table.size()) frame_->content()->addWidget(new QLRowDivider(0));
    }
    connect(&store_, &BotPageStore::changed, this, &BotAskLevelPage::refresh);
    refresh();
}

// Empty while there is no page or the page names no level; then no row is checked.
std::optional<QString> BotAskLevelPage::currentID() const {
    const auto& page = store_.page();
    if (!page || !page->askLevel) return std::nullopt;
    return page->askLevel->id;
}

void BotAskLevelPage::refresh() {
    const auto current = currentID();
    const auto& page = store_.page();
    const auto& table = levels();
    for (qsizetype index = 0; index < table.size(); ++index) {
        const Level& level = table[index];
        const bool picked = current == level.id;
        BotChoiceRow* row = rows_[index];
        row->setPicked(picked);
        row->setBusy(busy_ == level.id);
        // The current level shows the page's own line when it has one; other rows keep the
        // table's. A picked row implies a page with a level, so askLevel is read only then.
        row->setLine(picked && page->askLevel->line ? *page->askLevel->line : level.line);
    }
    frame_->setProblem(problem_);
}

void BotAskLevelPage::pick(const Level& level) {
    if (currentID() == level.id || busy_) return;
    ++picks_;
    busy_ = level.id;
    refresh();
    // The lambda captures nothing on purpose: captures would die with the lambda object at the end
    // of this statement, while parameters live on in the coroutine across the wait. The guarded
    // pointers let the page or the store close meanwhile.
    [](QPointer<BotAskLevelPage> self, QPointer<BotPageStore> store, QString id) -> QCoro::Task<> {
        // Starts as the failure text, so a throw or a vanished store reports a failed save; only a
        // completed save replaces it.
        std::optional<QString> words = BotPageStore::saveFailed;
        try {
            QList<BotChange> changes{BotChange::askLevel(id)};
            if (store) words = co_await store->save(std::move(changes));
        } catch (...) {
        }
        if (self) self->finish(std::move(words));
    }(this, &store_, level.id);
}

void BotAskLevelPage::finish(std::optional<QString> words) {
    // No words means no problem, which also clears the message of an earlier failed save.
    problem_ = std::move(words);
    busy_.reset();
    refresh();
}
