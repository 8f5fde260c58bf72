#include "Quorlith/Bots/rows/BotLearnedPage.h"

#include "Quorlith/Bots/rows/BotRowPageFrame.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/Wire/ServerText.h"

#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

BotLearnedPage::BotLearnedPage(BotPageStore& store, OpenNote openNote, QWidget* parent)
    : QWidget(parent), store_(store), openNote_(std::move(openNote)) {
    setWindowTitle(QStringLiteral("What I have learned"));
    frame_ = new BotRowPageFrame(QStringLiteral("What I have learned"),
                                 QStringLiteral("Things I picked up while we worked. Each one is a note in Mind."),
                                 std::nullopt, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);
    connect(&store_, &BotPageStore::changed, this, &BotLearnedPage::rebuild);
    rebuild();
}

std::optional<QString> BotLearnedPage::footerFor(std::optional<qint64> learnedCount, qsizetype shown) {
    if (!learnedCount || *learnedCount <= shown) return std::nullopt;
    return QString::number(*learnedCount) + QStringLiteral(" notes in all. The rest are in Mind.");
}

void BotLearnedPage::rebuild() {
    QVBoxLayout* list = frame_->freshRows();
    const auto& page = store_.page();
    const QList<BotPageView::Learned> items = page ? page->learned : QList<BotPageView::Learned>();
    for (qsizetype index = 0; index < items.size(); ++index) {
        const BotPageView::Learned& item = items[index];
        auto* bulb = new QLGlyph(SymbolName("lightbulb"), 15, false);
        bulb->setColor(Color::secondary());
        const QString when = relativeDateText(item.changedAt);
        auto* label = new QLRow(item.sentence, when.isEmpty() ? std::nullopt : std::optional<QString>(when), 2,
                                QFont::Normal, bulb, nullptr);
        auto* button = new QLRowButton(label);
        button->setObjectName(QStringLiteral("botlearned.row.") + item.rowID());
        button->setAccessibleName(when.isEmpty() ? item.sentence : item.sentence + QStringLiteral(", ") + when);
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        const std::optional<QString> noteID = item.noteId;
        connect(button, &QAbstractButton::clicked, this, [this, noteID] {
            if (openNote_) openNote_(noteID);
        });
        connect(button, &QWidget::customContextMenuRequested, this,
                [this, button, noteID](const QPoint& pos) { menuFor(noteID, button->mapToGlobal(pos)); });
        list->addWidget(button);
        if (index + 1 < items.size()) list->addWidget(new QLRowDivider(36));
    }
    frame_->setFooter(footerFor(page ? page->learnedCount : std::nullopt, items.size()));
    frame_->setProblem(problem_);
}

void BotLearnedPage::menuFor(const std::optional<QString>& noteID, const QPoint& globalPos) {
    // An item that is not a note has nothing to forget: its menu stays empty.
    if (!noteID) return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QIcon(Glyphs::pixmap(SymbolName("trash"), 16, Color::red(), devicePixelRatioF())),
                    QStringLiteral("Forget this"), this, [this, id = *noteID] { forget(id); });
    menu->popup(globalPos);
}

void BotLearnedPage::forget(const QString& noteID) {
    [](QPointer<BotLearnedPage> self, QPointer<BotPageStore> store, QString id) -> QCoro::Task<> {
        std::optional<QString> words = BotPageStore::saveFailed;
        try {
            QList<BotChange> changes{BotChange::forgetLearned(id)};
            if (store) words = co_await store->save(std::move(changes));
        } catch (...) {
        }
        if (!self) co_return;
        self->problem_ = std::move(words);
        self->frame_->setProblem(self->problem_);
    }(this, &store_, noteID);
}
