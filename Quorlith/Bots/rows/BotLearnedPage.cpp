/*
 * Lists the learned items of the store's page as clickable rows and lets the user forget those
 * that are notes. The store is the source of the rows: its changed signal runs rebuild, which
 * matches items to rows by their ID, updates the kept rows and makes the new ones. Forgetting
 * sends a change to the store and touches only the problem text here, so a row goes when the
 * store's page no longer holds its item.
 */
#include "Quorlith/Bots/rows/BotLearnedPage.h"

#include "Quorlith/Bots/rows/BotRowPageFrame.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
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

// Counts the whole total, not the remainder: a count of 12 with 5 shown gives "12 notes in all.
// The rest are in Mind." A count of 5 with 5 shown, or no count, gives no footer.
std::optional<QString> BotLearnedPage::footerFor(std::optional<qint64> learnedCount, qsizetype shown) {
    if (!learnedCount || *learnedCount <= shown) return std::nullopt;
    return QString::number(*learnedCount) + QStringLiteral(" notes in all. The rest are in Mind.");
}

// Without a page the list is empty, which removes the rows and the footer.
void BotLearnedPage::rebuild() {
    const auto& page = store_.page();
    const QList<BotPageView::Learned> items = page ? page->learned : QList<BotPageView::Learned>();
    // Each item keeps its row while it is shown; a kept row takes its sentence, its time and its note.
    const auto show = [](QLRowButton* button, const BotPageView::Learned& item) {
        // The cast relies on the row maker below, which puts a QLRow inside each button.
        auto* row = static_cast<QLRow*>(button->content());
        const QString when = relativeDateText(item.changedAt);
        row->setTitle(item.sentence);
        row->setMeta(when.isEmpty() ? std::nullopt : std::optional<QString>(when));
        button->setAccessibleName(when.isEmpty() ? item.sentence : item.sentence + QStringLiteral(", ") + when);
        // The note ID lives on the button, not in the click handlers, because a kept row can be
        // given a new one. An invalid QVariant clears the property and stands for no note.
        button->setProperty("noteId", item.noteId ? QVariant(*item.noteId) : QVariant());
    };
    frame_->keyedRows(36)->setItems<QLRowButton>(
        items, [](const BotPageView::Learned& item) -> QString { return item.rowID(); },
        [this, &show](const BotPageView::Learned& item) {
            auto* bulb = new QLGlyph(SymbolName("lightbulb"), 15, false);
            // In the secondary colour of the appearance in force, also after a switch.
            bulb->setColor(Color::secondary());
            new AppearanceWatch(bulb, [bulb] { bulb->setColor(Color::secondary()); });
            auto* label = new QLRow(item.sentence, std::nullopt, 2, QFont::Normal, bulb, nullptr);
            auto* button = new QLRowButton(label);
            button->setObjectName(QStringLiteral("botlearned.row.") + item.rowID());
            button->setContextMenuPolicy(Qt::CustomContextMenu);
            // Reads the property at the moment of the click or menu request, so the handlers use
            // the row's current note.
            const auto noteOf = [button]() -> std::optional<QString> {
                const QVariant id = button->property("noteId");
                return id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt;
            };
            connect(button, &QAbstractButton::clicked, this, [this, noteOf] {
                if (openNote_) openNote_(noteOf());
            });
            connect(button, &QWidget::customContextMenuRequested, this,
                    [this, button, noteOf](const QPoint& pos) { menuFor(noteOf(), button->mapToGlobal(pos)); });
            show(button, item);
            return button;
        },
        show);
    frame_->setFooter(footerFor(page ? page->learnedCount : std::nullopt, items.size()));
    // Put back on each rebuild, so a failed forget stays visible when the store's page changes.
    frame_->setProblem(problem_);
}

void BotLearnedPage::menuFor(const std::optional<QString>& noteID, const QPoint& globalPos) {
    // An item that is not a note has nothing to forget: its menu stays empty.
    if (!noteID) return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The ID is copied into the action: popup returns at once, and the noteID reference may be
    // gone by the time the action is chosen.
    menu->addAction(QIcon(Glyphs::pixmap(SymbolName("trash"), 16, Color::red(), devicePixelRatioF())),
                    QStringLiteral("Forget this"), this, [this, id = *noteID] { forget(id); });
    menu->popup(globalPos);
}

void BotLearnedPage::forget(const QString& noteID) {
    [](QPointer<BotLearnedPage> self, QPointer<BotPageStore> store, QString id) -> QCoro::Task<> {
        // Starts as a failure, so an exception or a destroyed store leaves the failure words in
        // place. Otherwise the result of save replaces them, and an empty result clears an earlier
        // problem.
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
