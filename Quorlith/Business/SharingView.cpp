/*
 * Lists the shares the person made and those made with them, and runs the steps that create,
 * approve and stop one. The store holds the data: its changed signal calls render(), which sets
 * the page from the store's view and error. A new share goes from addShare() to the form, then
 * through shareMade() to askApproval(), whose answer goes back to the store. Rows remember only a
 * share's id and look the share up again at each press.
 */
#include "Quorlith/Business/SharingView.h"

#include "Quorlith/Business/NewShareSheet.h"
#include "Quorlith/Business/ShareApprovalSheet.h"
#include "Quorlith/Business/ShareRow.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Business/SharesStore.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// "Share part of an account" as the list's rows show an action: its symbol and title in the accent
// colour, the row's press tint.
QLRowButton* addButton() {
    const QString title = QStringLiteral("Share part of an account");
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // The symbol at the size of the words beside it.
    line->addWidget(new QLGlyph("person.crop.circle.badge.plus", QLFont::body().pixelSize(), false, content), 0, Qt::AlignVCenter);
    line->addWidget(new QLText(title, QLFont::body(), QLText::Tone::primary, 1, content), 0, Qt::AlignVCenter);
    line->addStretch(1);
    content->setMinimumHeight(int(QLTextButton::minimumHeight));
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* button = new QLRowButton(content);
    button->setObjectName(QStringLiteral("sharing.add"));
    button->setText(title);
    button->setAccessibleName(title);
    return button;
}

// A row button that cannot be pressed fades its symbol and title.
void showEnabled(QAbstractButton* button, bool enabled) {
    // The colours are set in both cases, so a button that is enabled again gets its full ink back.
    button->setEnabled(enabled);
    const QColor color = enabled ? Color::ink() : Color::withOpacity(Color::ink(), 0.4);
    for (QLGlyph* glyph : button->findChildren<QLGlyph*>()) glyph->setColor(color);
    for (QLText* text : button->findChildren<QLText*>()) text->setColor(color);
}

}

// store_ is built from the member api_, because the parameter has already been moved from. That
// needs api_ to be initialised before store_.
SharingView::SharingView(API api, Present present, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), present_(std::move(present)), store_(std::make_unique<SharesStore>(api_)) {
    setObjectName(QStringLiteral("sharing.page"));
    setWindowTitle(QStringLiteral("Sharing"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    spinner_ = new QLSpinner(this, 20);
    spinner_->setAccessibleName(QStringLiteral("Loading"));
    layout->addWidget(spinner_, 1, Qt::AlignCenter);
    loadError_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0, this);
    loadError_->setObjectName(QStringLiteral("sharing.loadError"));
    loadError_->setAlignment(Qt::AlignCenter);
    layout->addWidget(loadError_, 1);

    auto* form = new QLForm(this);
    form_ = form;
    layout->addWidget(form, 1);
    add_ = addButton();
    connect(add_, &QAbstractButton::clicked, this, &SharingView::addShare);
    // The footer's words follow whether an account is connected; set in render.
    addSection_ = form->addSection(std::nullopt, {add_}, QStringLiteral(" "));
    note_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0);
    noteSection_ = form->addSection(std::nullopt, {note_});
    form->addSection(std::nullopt, {new QLText(QStringLiteral("A share saves what you picked and your approval. Opening the shared part from their account is not switched on yet."),
                                               QLFont::footnote(), QLText::Tone::secondary, 0)});
    mine_ = new KeyedRows(KeyedRows::Look{.spacing = 0, .dividerInset = 0});
    mine_->setObjectName(QStringLiteral("sharing.mine"));
    mine_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mineSection_ = form->addSection(QStringLiteral("You shared"), {mine_});
    withMe_ = new KeyedRows(KeyedRows::Look{.spacing = 0, .dividerInset = 0});
    withMe_->setObjectName(QStringLiteral("sharing.withMe"));
    withMe_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    withMeSection_ = form->addSection(QStringLiteral("Shared with you"), {withMe_});
    error_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::primary, 0);
    error_->setObjectName(QStringLiteral("sharing.error"));
    error_->setColor(Color::red());
    errorSection_ = form->addSection(std::nullopt, {error_});
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 reloads only while the focus is on this page or inside it, so other parts of the window
    // can use the key themselves.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &SharingView::refresh);
    connect(store_.get(), &SharesStore::changed, this, &SharingView::render);
    // Sets which parts show before the first load has answered.
    render();
}

SharingView::~SharingView() {
    // A host may have placed the sheet elsewhere, so the page closes it itself. Closing an
    // approval this way sends no decision.
    if (sheet_) sheet_->close();
}

QDialog* SharingView::openSheet() const { return sheet_.data(); }

void SharingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

// Starts the load and returns at once. The outcome comes back through the store's changed signal
// and render().
void SharingView::refresh() {
    [](QPointer<SharesStore> store) -> QCoro::Task<> {
        if (store) co_await store->load();
    }(store_.get());
}

void SharingView::present(QDialog* sheet) {
    // Only the latest sheet is remembered, and it is what openSheet() returns and the destructor
    // closes.
    sheet_ = sheet;
    // A host that supplied `present` takes over showing the sheet. Without one, the sheet is set
    // here to delete itself when it closes.
    if (present_) {
        present_(sheet, this);
        return;
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QLSheetCard::present(*sheet);
}

void SharingView::addShare() {
    // The same conditions enable the button in render(). They are tested again here because this
    // method reads the view, which is absent until a load succeeds.
    if (!store_->view() || store_->view()->connected.isEmpty() || !store_->view()->stored) return;
    QPointer<SharingView> self(this);
    // The form calls back after a request, so the callback holds a guarded pointer and does
    // nothing if the page has gone.
    present(new NewShareSheet(api_, store_->view()->connected, [self](const QLShare& share) {
        if (self) self->shareMade(share);
    }, this));
}

void SharingView::shareMade(const QLShare& share) {
    QPointer<SharingView> self(this);
    // The form is still closing; its approval opens once it has gone.
    QMetaObject::invokeMethod(this, [self, share] {
        if (self) self->askApproval(share);
    }, Qt::QueuedConnection);
    // The reload starts right away, before the queued approval opens, and lets the new share
    // appear under "You shared" as a waiting one. If the person closes the approval undecided,
    // that row is the way back to it.
    refresh();
}

// Serves both a share just made and a tap on a waiting row. The callback needs just the id, so a
// reload while the sheet is open does not matter to it.
void SharingView::askApproval(const QLShare& share) {
    QPointer<SharingView> self(this);
    present(new ShareApprovalSheet(share, [self, id = share.id](bool approve) {
        if (!self) return;
        // The decision belongs to the store: it is sent even if the page closes meanwhile.
        [](QPointer<SharesStore> store, QString shareId, QString action) -> QCoro::Task<> {
            if (store) co_await store->act(shareId, action);
        }(self->store_.get(), id, approve ? QStringLiteral("approve") : QStringLiteral("decline"));
    }, this));
}

void SharingView::rowTapped(const QLShare& share) {
    // Only a waiting share has something to decide; a tap on an active or stopped one does
    // nothing.
    if (share.state != QLatin1String("pending")) return;
    askApproval(share);
}

void SharingView::stopSharing(const QLShare& share) {
    [](QPointer<SharesStore> store, QString id) -> QCoro::Task<> {
        // A named local lives in the coroutine's frame until act() finishes, so the string
        // outlasts the wait however act() takes it.
        const QString revoke = QStringLiteral("revoke");
        if (store) co_await store->act(id, revoke);
    }(store_.get(), share.id);
}

// Returns a copy, because acting on the share may change the store's list. It is empty before the
// first load and for an id no longer listed, and the row's handlers then do nothing.
std::optional<QLShare> SharingView::mine(const QString& id) const {
    if (store_->view())
        for (const QLShare& share : store_->view()->mine)
            if (share.id == id) return share;
    return std::nullopt;
}

// Builds the fixed parts of a row and connects them once, by id. What depends on the share's state
// is left to updateMineRow(), which also runs on later reloads.
QWidget* SharingView::makeMineRow(const QLShare& share) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* body = new QLRowButton(new ShareRow(share));
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The id in this name and in the stop button's name is how updateMineRow() finds both again.
    body->setObjectName(QStringLiteral("share.") + share.id);
    // Each press reads the share as it stands now: a reload may have changed its state.
    connect(body, &QAbstractButton::clicked, this, [this, id = share.id] {
        if (const std::optional<QLShare> current = mine(id)) rowTapped(*current);
    });
    line->addWidget(body, 1);
    // The trailing action a swipe would show, as a button and in the row's menu.
    auto* stop = new QLTextButton(QStringLiteral("Stop sharing"), QLTextButtonStyle{false, QLFont::footnote(QFont::DemiBold)}, row);
    stop->setDestructiveRole(true);
    stop->setObjectName(QStringLiteral("share.stop.") + share.id);
    connect(stop, &QAbstractButton::clicked, this, [this, id = share.id] {
        if (const std::optional<QLShare> current = mine(id)) stopSharing(*current);
    });
    line->addWidget(stop);
    // Qt emits this signal only under the CustomContextMenu policy, which updateMineRow() switches
    // with the state, so one connection is enough.
    connect(body, &QWidget::customContextMenuRequested, this, [this, body, id = share.id](const QPoint& at) {
        // A menu of the row's own, so a reload that takes the row away waits for it to close.
        auto* menu = new QMenu(body);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("Stop sharing"), this, [this, id] {
            if (const std::optional<QLShare> current = mine(id)) stopSharing(*current);
        });
        menu->popup(body->mapToGlobal(at));
    });
    // Must follow both addWidget() calls: they make the buttons children of the row, and
    // updateMineRow() looks them up there.
    updateMineRow(row, share);
    return row;
}

// The row must be one that makeMineRow() built for this same id, since both lookups use the id and
// their results are used directly.
void SharingView::updateMineRow(QWidget* row, const QLShare& share) {
    auto* body = row->findChild<QLRowButton*>(QStringLiteral("share.") + share.id);
    // The content is the ShareRow that makeMineRow() put into the button, which makes the cast
    // valid.
    static_cast<ShareRow*>(body->content())->setShare(share);
    body->setAccessibleName(ShareRow::title(share) + QStringLiteral(", ") + ShareRow::stateWord(share.state));
    // Decides the stop button and the context menu together. When a share goes from "active" to
    // "revoked", both disappear on the next render.
    const bool stoppable = share.state == QLatin1String("active") || share.state == QLatin1String("pending");
    body->setContextMenuPolicy(stoppable ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    auto* stop = row->findChild<QLTextButton*>(QStringLiteral("share.stop.") + share.id);
    stop->setAccessibleName(QStringLiteral("Stop sharing ") + ShareRow::title(share));
    stop->setVisible(stoppable);
}

void SharingView::render() {
    const std::optional<QLSharesView>& view = store_->view();
    const std::optional<QString>& error = store_->error();
    // Exactly one of three parts shows: the spinner with neither view nor error, the load error
    // with an error alone, and the form as soon as there is a view, even if an error came with it.
    spinner_->setVisible(!view && !error);
    loadError_->setVisible(!view && error);
    loadError_->setText(!view ? error.value_or(QString()) : QString());
    form_->setVisible(view.has_value());
    // Everything below reads the view, so nothing there may run without one.
    if (!view) return;

    showEnabled(add_, !view->connected.isEmpty() && view->stored);
    // The form made this label, so it is found by its object name inside the section.
    if (auto* footer = addSection_->findChild<QLText*>(QStringLiteral("sectionFooter")))
        footer->setText(view->connected.isEmpty() ? QStringLiteral("Connect an account first, then share just one part of it.")
                                                  : QStringLiteral("They see only the part you pick, nothing else in the account. Read only unless you choose otherwise."));
    noteSection_->setVisible(view->note.has_value());
    note_->setText(view->note.value_or(QString()));

    const auto idOf = [](const QLShare& share) { return share.id; };
    // Rows are matched by share id: a known share goes to the update function and a new one to the
    // make function. If the list goes from A, B to B, C, B's row is updated and C's is made.
    mine_->setItems(
        view->mine, idOf, [this](const QLShare& share) { return makeMineRow(share); },
        [this](QWidget* row, const QLShare& share) { updateMineRow(row, share); });
    mineSection_->setVisible(!view->mine.isEmpty());
    // These rows are plain ShareRows without a button or menu, so the update function gets the
    // ShareRow directly and needs no lookup by name.
    withMe_->setItems<ShareRow>(
        view->withMe, idOf,
        [](const QLShare& share) {
            auto* row = new ShareRow(share);
            row->setAccessibleName(ShareRow::title(share));
            return row;
        },
        [](ShareRow* row, const QLShare& share) {
            row->setShare(share);
            row->setAccessibleName(ShareRow::title(share));
        });
    withMeSection_->setVisible(!view->withMe.isEmpty());
    // With a view present, an error shows below the lists and leaves them in place.
    errorSection_->setVisible(error.has_value());
    error_->setText(error.value_or(QString()));
}

#include "moc_SharingView.cpp"
