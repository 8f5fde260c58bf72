#include "Quorlith/Bots/rows/BotToolsPage.h"

#include "Quorlith/Bots/rows/BotRowPageFrame.h"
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
        outer->addWidget(link, 0, Qt::AlignLeft);
        outer->setContentsMargins(0, 0, 0, 12);
    }
    connect(&store_, &BotPageStore::changed, this, &BotToolsPage::rebuild);
    rebuild();
}

void BotToolsPage::rebuild() {
    // The rows are few; they are made again from the store's page on every change.
    QVBoxLayout* list = frame_->freshRows();
    const auto& page = store_.page();
    const QList<BotPageView::Tool> tools = page ? page->tools : QList<BotPageView::Tool>();
    if (tools.isEmpty()) {
        auto* none = new QLText(QStringLiteral("None yet."), QLFont::body(), QLText::Tone::secondary, 0);
        none->setObjectName(QStringLiteral("bottool.none"));
        none->setContentsMargins(0, 12, 0, 12);
        list->addWidget(none);
    }
    for (qsizetype offset = 0; offset < tools.size(); ++offset) {
        const BotPageView::Tool& tool = tools[offset];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("bottool.row.") + tool.id);
        row->setMinimumHeight(52);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(new LogoView(tool.id, 24, SymbolName("puzzlepiece.extension")), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addStretch(1);
        texts->addWidget(new QLText(tool.name, QLFont::body(), QLText::Tone::primary, 0));
        if (const auto since = tool.sinceWords())
            texts->addWidget(new QLText(*since, QLFont::footnote(), QLText::Tone::secondary, 0));
        texts->addStretch(1);
        line->addLayout(texts, 1);
        QLTextButtonStyle style;
        style.quiet = true;
        style.font = QLFont::subheadline();
        auto* removeButton = new QLTextButton(busy_ == tool.id ? QStringLiteral("Removing") : QStringLiteral("Remove"), style);
        removeButton->setObjectName(QStringLiteral("bottool.remove.") + QString::number(offset));
        removeButton->setEnabled(!busy_);
        connect(removeButton, &QAbstractButton::clicked, this, [this, id = tool.id] { remove(id); });
        line->addWidget(removeButton, 0, Qt::AlignVCenter);
        list->addWidget(row);
        if (offset + 1 < tools.size()) list->addWidget(new QLRowDivider(36));
    }
    frame_->setProblem(problem_);
}

void BotToolsPage::remove(const QString& toolID) {
    if (busy_) return;
    busy_ = toolID;
    rebuild();
    [](QPointer<BotToolsPage> self, QPointer<BotPageStore> store, QString id) -> QCoro::Task<> {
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
