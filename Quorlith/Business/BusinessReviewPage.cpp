/*
 * Shows the store's proposals as tickable rows above a save button and sends the chosen ones back
 * in one call. The proposals stay in the store; the page keeps the owner's changes by id, as
 * dropped ids and reworded texts, along with the phase of the save. Ticks, edits, phase changes,
 * store changes and palette changes end in render(), which lays those changes over the store's
 * current list. Rewording goes through a dialog that hands back its text when accepted, and save()
 * runs as a coroutine that takes the phase from loading to failure or success.
 */
#include "Quorlith/Business/BusinessReviewPage.h"

#include "Quorlith/Business/BusinessFoundCard.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/GrowingField.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/Business/BusinessStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int reviewColumnWidth = 680;

// An absent profile reads as an empty list, so callers treat "not loaded" and "nothing waiting"
// alike.
QList<BusinessProposal> proposalsOf(const BusinessStore& store) {
    return store.profile() ? store.profile()->proposals : QList<BusinessProposal>{};
}
}  // namespace

// Builds the fixed parts once and leaves rows and save label for render() to fill. render() uses
// rows_, nothing_, failure_ and save_ without a check, so its first call has to stay after all
// four are made.
BusinessReviewPage::BusinessReviewPage(BusinessStore& store, Haptics& haptics, const LowPower* power, bool embedded, QWidget* parent)
    : QWidget(parent), store_(store), haptics_(haptics), power_(power), embedded_(embedded) {
    setObjectName(QStringLiteral("business.reviewPage"));
    setWindowTitle(QStringLiteral("Check what I found"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const ScrollColumn scrolled = makeScrollColumn(
        this, {.margins = {20, 0, 20, 24},
               .spacing = 0,
               .maximumWidth = reviewColumnWidth,
               .place = ScrollColumnLook::Place::centred,
               .clearViewport = true,
               .clearContent = true});
    QScrollArea* scroll = scrolled.area;
    QWidget* column = scrolled.content;
    QVBoxLayout* columnLayout = scrolled.column;
    columnLayout->addWidget(new QLText(QStringLiteral("Nothing here is used by any bot until you save it."), QLFont::subheadline(),
                                       QLText::Tone::secondary, 0, column));
    columnLayout->addSpacing(12);
    rows_ = new KeyedRows(KeyedRows::Look{.spacing = 0, .dividerInset = 56}, column);
    rows_->setObjectName(QStringLiteral("review.rows"));
    columnLayout->addWidget(rows_);
    nothing_ = new QLText(QStringLiteral("Nothing is waiting."), QLFont::body(), QLText::Tone::secondary, 0, column);
    nothing_->setContentsMargins(0, 12, 0, 12);
    columnLayout->addWidget(nothing_);
    columnLayout->addStretch(1);
    layout->addWidget(scroll, 1);

    auto* bar = new QWidget(this);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(20, 10, 20, 10);
    barLayout->setSpacing(6);
    failure_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, bar);
    failure_->setObjectName(QStringLiteral("review.failure"));
    barLayout->addWidget(failure_);
    save_ = new QLInkCapsuleButton(QString(), bar);
    save_->setObjectName(QStringLiteral("review.save"));
    save_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(save_, &QAbstractButton::clicked, this, &BusinessReviewPage::save);
    barLayout->addWidget(save_);
    layout->addWidget(bar);

    connect(&store_, &BusinessStore::changed, this, &BusinessReviewPage::render);
    render();
}

// Choice is stored as what was dropped, so a proposal that arrives later counts as chosen, and a
// dropped id that has left the store has no effect. With proposals a, b, c and b dropped, the
// result is a, c, in the store's order.
QStringList BusinessReviewPage::chosenIds() const {
    QStringList ids;
    for (const BusinessProposal& proposal : proposalsOf(store_))
        if (!dropped_.contains(proposal.id)) ids.append(proposal.id);
    return ids;
}

void BusinessReviewPage::toggle(const QString& id) {
    haptics_.selection();
    if (dropped_.contains(id)) dropped_.remove(id);
    else dropped_.insert(id);
    render();
}

// Replaces earlier words for the same id. The edit outlives a drop: untick the row, tick it again,
// and the owner's words are still there, since toggle() leaves edits_ alone.
void BusinessReviewPage::setEdit(const QString& id, const QString& words) {
    edits_.insert(id, words);
    render();
}

// Opens the dialog on the owner's words if there are some, else on the proposed ones. contains()
// decides, not emptiness, so a text the owner cleared opens empty again. An id no longer among the
// proposals opens nothing.
void BusinessReviewPage::edit(const QString& id) {
    for (const BusinessProposal& proposal : proposalsOf(store_)) {
        if (proposal.id != id) continue;
        auto* page = new BusinessEditFindPage(proposal.title.value_or(proposal.field),
                                              edits_.contains(id) ? edits_.value(id) : proposal.words.value_or(QString()), window());
        // The dialog belongs to the window and can outlast this page, and the connection below is
        // tied to the dialog, so the page is checked before setEdit() is called.
        QPointer<BusinessReviewPage> self(this);
        connect(page, &QDialog::accepted, page, [self, page, id] {
            if (self) self->setEdit(id, page->text());
        });
        QLSheetCard::present(*page);
        return;
    }
}

// Does nothing while another save is under way or when nothing is chosen. After a failure it can
// be called again, as dropped_ and edits_ are left as they were.
void BusinessReviewPage::save() {
    if (phase_.is(QLButtonPhase::Case::loading) || chosenIds().isEmpty()) return;
    const QStringList ids = chosenIds();
    // Edits of dropped proposals stay behind: with edits for a and b, and b dropped, just the
    // words for a are sent.
    QMap<QString, QString> sent;
    for (auto it = edits_.begin(); it != edits_.end(); ++it)
        if (ids.contains(it.key())) sent.insert(it.key(), it.value());
    setPhase(QLButtonPhase::loading());
    // The lambda captures nothing and takes what it needs as parameters. Those are kept in the
    // coroutine's frame, while captures would die with the lambda object at the end of this
    // statement, before the wait is over. The page comes as a QPointer because it may be destroyed
    // during the wait.
    [](QPointer<BusinessReviewPage> self, QPointer<BusinessStore> store, QStringList chosen, QMap<QString, QString> edits) -> QCoro::Task<> {
        if (!store) co_return;
        // A returned text is the sentence of a failure; no value means the save went through.
        const std::optional<QString> words = co_await store->confirm(std::move(chosen), std::move(edits));
        if (!self) co_return;
        if (words) {
            self->setPhase(QLButtonPhase::failure(*words));
            co_return;
        }
        self->setPhase(QLButtonPhase::success());
        Q_EMIT self->saved();
        if (!self->embedded_)
            if (auto* stack = qobject_cast<NavStack*>(self->parentWidget())) stack->dismiss(self);
    }(this, &store_, ids, sent);
}

void BusinessReviewPage::setPhase(QLButtonPhase phase) {
    // The success feedback plays when a save comes to succeed, and again when the next save leaves it.
    const bool wasSuccess = phase_.is(QLButtonPhase::Case::success);
    phase_ = std::move(phase);
    if (phase_.is(QLButtonPhase::Case::success) != wasSuccess) haptics_.success();
    render();
}

// Leaves title and words empty for updateRow(), which finds them by the object names set here. The
// click handlers hold a copy of the id, because the proposal reference may be gone by the time of
// a click.
QWidget* BusinessReviewPage::makeRow(const BusinessProposal& proposal) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // The tick: the symbol alone at the title-3 size in a 44 frame, plain.
    const QString id = proposal.id;
    auto* tick = new QLIconButton(SymbolName("checkmark.circle.fill"), QString(), QLIconSize::regular, false, QLButtonPhase::idle(),
                                  std::nullopt, [this, id] { toggle(id); }, row);
    line->addWidget(tick, 0, Qt::AlignTop);

    auto* content = new QWidget;
    auto* text = new QVBoxLayout(content);
    text->setContentsMargins(0, 10, 0, 10);
    text->setSpacing(2);
    auto* title = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, content);
    title->setObjectName(QStringLiteral("review.title"));
    text->addWidget(title);
    auto* words = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 3, content);
    words->setObjectName(QStringLiteral("review.words"));
    text->addWidget(words);
    if (proposal.source && proposal.source->label) {
        auto* sourceLine = new QHBoxLayout;
        sourceLine->setSpacing(4);
        sourceLine->addWidget(new LogoView(BusinessFoundCard::logoOf(proposal.source), 12, "globe", content));
        sourceLine->addWidget(new QLText(*proposal.source->label, QLFont::footnote(), QLText::Tone::secondary, 1, content), 1);
        text->addLayout(sourceLine);
    }
    auto* open = new QLRowButton(content, row);
    connect(open, &QAbstractButton::clicked, this, [this, id] { edit(id); });
    line->addWidget(open, 1);
    return row;
}

// Brings a row, new or kept, in line with the owner's changes and its place in the list. The tick
// and the row button are looked up by type, since their object names carry the index and change
// when the row moves; a second button of either type in the row would make that lookup ambiguous.
void BusinessReviewPage::updateRow(QWidget* row, const BusinessProposal& proposal, int index) {
    const QString id = proposal.id;
    const bool chosen = !dropped_.contains(id);
    auto* tick = row->findChild<QLIconButton*>();
    tick->setObjectName(QStringLiteral("review.check.") + QString::number(index));
    // Chosen in ink (read as it paints), dropped in the secondary colour of the appearance in force.
    tick->setSystemName(chosen ? SymbolName("checkmark.circle.fill") : SymbolName("circle"));
    tick->setTint(chosen ? std::nullopt : std::optional<QColor>(Color::secondary()));
    tick->setAccessibleName(chosen ? QStringLiteral("Saved") : QStringLiteral("Not saved"));
    const QString title = proposal.title.value_or(proposal.field);
    tick->setAccessibleDescription(title);
    // Same choice as in edit(): an edit wins even when empty, and then the row is announced by its
    // title alone.
    const QString words = edits_.contains(id) ? edits_.value(id) : proposal.words.value_or(QString());
    row->findChild<QLText*>(QStringLiteral("review.title"))->setText(title);
    row->findChild<QLText*>(QStringLiteral("review.words"))->setText(words);
    auto* open = row->findChild<QLRowButton*>();
    open->setObjectName(QStringLiteral("review.row.") + QString::number(index));
    open->setAccessibleName(words.isEmpty() ? title : title + QStringLiteral(", ") + words);
}

void BusinessReviewPage::paintEvent(QPaintEvent*) {
    // The page, the list and the save bar stand on the paper colour of the appearance in force.
    QPainter painter(this);
    // The scroll column is made with a clear viewport and content, so this fill shows behind the
    // rows.
    painter.fillRect(rect(), Color::paper());
}

void BusinessReviewPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A change of appearance draws the dropped ticks again in the secondary colour it brings.
    if (event->type() != QEvent::PaletteChange && event->type() != QEvent::ApplicationPaletteChange) return;
    render();
}

void BusinessReviewPage::render() {
    // The rows follow the store's proposals, kept by id (also mid-save), so the keyboard stays put.
    const QList<BusinessProposal> proposals = proposalsOf(store_);
    // The row callbacks get a proposal without its position, so they look the index up here by id.
    // Both hold this map by reference and must not run after render() returns.
    QHash<QString, int> place;
    for (int n = 0; n < proposals.size(); ++n) place.insert(proposals.at(n).id, n);
    rows_->setItems(
        // The source line is made with the row: a proposal whose source changed gets a new row.
        proposals,
        [](const BusinessProposal& proposal) -> QString {
            // The separator keeps id and label apart: without it, id "a" with label "bc" and id
            // "ab" with label "c" would share a key.
            return proposal.id + QChar(0x1f) + (proposal.source ? proposal.source->label.value_or(QString()) : QString());
        },
        [this, &place](const BusinessProposal& proposal) {
            QWidget* row = makeRow(proposal);
            updateRow(row, proposal, place.value(proposal.id));
            return row;
        },
        [this, &place](QWidget* row, const BusinessProposal& proposal) { updateRow(row, proposal, place.value(proposal.id)); });
    nothing_->setVisible(proposals.isEmpty());

    const bool loading = phase_.is(QLButtonPhase::Case::loading);
    failure_->setVisible(phase_.is(QLButtonPhase::Case::failure));
    failure_->setText(phase_.sentence());
    // A new count rolls into the label, counting up; "Saving" and back change the words at once.
    const QString label = loading ? QStringLiteral("Saving") : QStringLiteral("Save ") + QString::number(chosenIds().size());
    // Neither "Saving" nor the empty first label begins with "Save ", so the roll happens just
    // between two counts, such as "Save 5" to "Save 4".
    const bool counts = !loading && save_->text().startsWith(QLatin1String("Save "));
    if (counts) save_->rollText(label, QLMotion::animation(QLMotion::Kind::listInsert), power_);
    else save_->setText(label);
    save_->setAccessibleName(save_->text());
    // The same two conditions that save() checks, so the button is off when a click would do
    // nothing.
    save_->setEnabled(!loading && !chosenIds().isEmpty());
}

// The dialog deletes itself on close, so the caller has to read text() while handling accepted.
// "Done" accepts; Escape rejects, and then edit() gets no signal and the typed words are dropped.
BusinessEditFindPage::BusinessEditFindPage(const QString& title, const QString& text, QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    setObjectName(QStringLiteral("review.edit"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    // "Done" stands in the bar's confirmation place, at the top trailing edge.
    auto* done = new QLTextButton(QStringLiteral("Done"), QLTextButtonStyle{false, QLFont::body(QFont::DemiBold)}, this);
    done->setObjectName(QStringLiteral("review.edit.done"));
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    layout->addWidget(done, 0, Qt::AlignRight);
    field_ = new QPlainTextEdit(text, this);
    field_->setObjectName(QStringLiteral("review.edit.text"));
    field_->setPlaceholderText(title);
    field_->setAccessibleName(title);
    field_->setTabChangesFocus(true);
    // The field grows with its words from 1 to 8 lines with 20 of room about them, a divider under it.
    field_->setFrameShape(QFrame::NoFrame);
    // A transparent base lets the paper colour from paintEvent() show through the field.
    QPalette clear = field_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(clear);
    GrowingField::attach(field_, 1, 8, 20);
    layout->addWidget(field_);
    layout->addWidget(new QLRowDivider(0, this));
    layout->addWidget(new QLText(QStringLiteral("Every bot uses this once you save it."), QLFont::footnote(), QLText::Tone::secondary, 0, this));
    layout->addStretch(1);
    resize(420, 260);
    field_->setFocus();
}

QString BusinessEditFindPage::text() const { return field_->toPlainText(); }

void BusinessEditFindPage::paintEvent(QPaintEvent*) {
    // The page stands on the paper colour of the appearance in force.
    QPainter painter(this);
    painter.fillRect(rect(), Color::paper());
}

#include "moc_BusinessReviewPage.cpp"
