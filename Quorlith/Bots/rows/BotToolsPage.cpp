/*
 * Lists the bot's tools as kept rows that mirror the store's page, with one removal running at a
 * time. A click on a row's button goes to remove, which marks the tool busy, redraws and starts an
 * asynchronous save; finish then stores the answer's problem text, clears the mark and redraws. A
 * row disappears when the store's page no longer lists its tool, so a refused removal leaves it in
 * place. The store's changed signal runs the same rebuild.
 */
#include "Quorlith/Bots/rows/BotToolsPage.h"

#include "Quorlith/Bots/rows/BotRowPageFrame.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

BotToolsPage::BotToolsPage(BotPageStore& store, std::function<void(QWidget* host)> openToolBelt, QWidget* parent)
    : QWidget(parent), store_(store) {
    setWindowTitle(QStringLiteral("What I can use"));
    frame_ = new BotRowPageFrame(QStringLiteral("What I can use"), std::nullopt,
                                 QStringLiteral("I ask the first time I need a new one."), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);
    if (openToolBelt) {
        auto* link = new QLTextButton(QStringLiteral("Tools it can use"), QLTextButtonStyle{false, QLFont::body()}, this);
        link->setObjectName(QStringLiteral("bottool.toolBelt"));
        link->setAccessibleName(QStringLiteral("Tools it can use"));
        connect(link, &QAbstractButton::clicked, this, [this, openToolBelt] { openToolBelt(this); });
        // Under the page, in line with the column above it: as wide as the column, centred the same way,
        // and inset as its words are.
        auto* row = new QWidget(this);
        auto* centred = new QHBoxLayout(row);
        centred->setContentsMargins(0, 0, 0, 0);
        centred->addStretch(0);
        auto* lane = new QWidget(row);
        lane->setObjectName(QStringLiteral("bottool.toolBeltLane"));
        lane->setMaximumWidth(BotRowPageFrame::maxWidth);
        auto* inset = new QHBoxLayout(lane);
        inset->setContentsMargins(BotRowPageFrame::sideMargin, 0, BotRowPageFrame::sideMargin, 0);
        link->setParent(lane);
        inset->addWidget(link, 0, Qt::AlignLeft);
        inset->addStretch(1);
        // The lane's stretch of 100 against two of 0 gives it the full width up to its maximum of
        // 680; only beyond that do the sides grow. On a page 1000 wide they get 160 each, and the
        // link starts at 180 with the inset of 20.
        centred->addWidget(lane, 100);
        centred->addStretch(0);
        outer->addWidget(row);
        // Bottom room for the link only; without it the frame reaches the page's edge.
        outer->setContentsMargins(0, 0, 0, 12);
    }
    none_ = new QLText(QStringLiteral("None yet."), QLFont::body(), QLText::Tone::secondary, 0);
    none_->setObjectName(QStringLiteral("bottool.none"));
    none_->setContentsMargins(0, 12, 0, 12);
    frame_->content()->addWidget(none_);
    // 36 is the logo's 24 plus the row's spacing of 12, so the hairlines start under the names.
    rows_ = new KeyedRows({.orientation = Qt::Vertical, .spacing = 0, .dividerInset = 36});
    rows_->setObjectName(QStringLiteral("bottool.rows"));
    frame_->content()->addWidget(rows_);
    connect(&store_, &BotPageStore::changed, this, &BotToolsPage::rebuild);
    rebuild();
}

namespace {

// A tool: its logo, its name, since when the bot has it, and Remove.
class ToolRow final : public QWidget {
public:
    // Takes only what stays the same for a kept row, the id and the callback; the name, the since
    // line and the button's state are filled by set() on each rebuild.
    ToolRow(const BotPageView::Tool& tool, std::function<void()> remove) {
        setObjectName(QStringLiteral("bottool.row.") + tool.id);
        setMinimumHeight(52);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(new LogoView(tool.id, 24, SymbolName("puzzlepiece.extension"), this), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // Equal stretches above and below keep the text centred whether or not the since line
        // shows.
        texts->addStretch(1);
        name_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, this);
        texts->addWidget(name_);
        since_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, this);
        texts->addWidget(since_);
        texts->addStretch(1);
        line->addLayout(texts, 1);
        QLTextButtonStyle style;
        style.quiet = true;
        style.font = QLFont::subheadline();
        remove_ = new QLTextButton(QStringLiteral("Remove"), style, this);
        QObject::connect(remove_, &QAbstractButton::clicked, this, std::move(remove));
        line->addWidget(remove_, 0, Qt::AlignVCenter);
    }

    void set(const BotPageView::Tool& tool, qsizetype offset, const std::optional<QString>& busy) {
        name_->setText(tool.name);
        const auto since = tool.sinceWords();
        since_->setVisible(since.has_value());
        since_->setText(since.value_or(QString()));
        remove_->setObjectName(QStringLiteral("bottool.remove.") + QString::number(offset));
        // An empty optional equals no id, so with nothing running all rows read "Remove"; while
        // one tool is removed only its own row changes its word, yet all the buttons are off.
        remove_->setText(busy == tool.id ? QStringLiteral("Removing") : QStringLiteral("Remove"));
        remove_->setEnabled(!busy);
    }

private:
    QLText* name_;
    QLText* since_;
    QAbstractButton* remove_;
};

}  // namespace

void BotToolsPage::rebuild() {
    // One kept row per tool: a save's answer updates them in place, so the row with the keyboard (a
    // "Remove" not pressed) keeps it.
    const auto& page = store_.page();
    const QList<BotPageView::Tool> tools = page ? page->tools : QList<BotPageView::Tool>();
    // A page not read yet counts as an empty list here and shows "None yet." too.
    none_->setVisible(tools.isEmpty());
    QStringList keys;
    for (const BotPageView::Tool& tool : tools) keys.append(tool.id);
    rows_->sync(
        keys,
        [this, &tools](qsizetype i) -> QWidget* {
            return new ToolRow(tools.at(i), [this, id = tools.at(i).id] { remove(id); });
        },
        [](QWidget*, qsizetype) {});
    const QList<QWidget*> rows = rows_->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) static_cast<ToolRow*>(rows.at(i))->set(tools.at(i), i, busy_);
    frame_->setProblem(problem_);
}

void BotToolsPage::remove(const QString& toolID) {
    if (busy_) return;
    busy_ = toolID;
    rebuild();
    // The id goes into the coroutine by value: toolID may refer to the copy held by the row's
    // callback, which can go with the row during the save.
    [](QPointer<BotToolsPage> self, QPointer<BotPageStore> store, QString id) -> QCoro::Task<> {
        // Stands as the answer if the save throws or the store is gone.
        std::optional<QString> words = BotPageStore::saveFailed;
        try {
            QList<BotChange> changes{BotChange::removeTool(id)};
            if (store) words = co_await store->save(std::move(changes));
        } catch (...) {
        }
        if (self) self->finish(std::move(words));
    }(this, &store_, toolID);
}

void BotToolsPage::finish(std::optional<QString> words) {
    problem_ = std::move(words);
    busy_.reset();
    rebuild();
}
