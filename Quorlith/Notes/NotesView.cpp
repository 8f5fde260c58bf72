/*
 * Shows an account's notes as a filterable list, with a note's page swapped in over it and with
 * writing and bringing in notes done in dialogs. Choices go into the model first; load() then
 * reads filter, sort and search text back from it to query the store, and signals from the store
 * and the model bring refresh(), which sets the texts, the menus and the undo bar. The view makes
 * its own store and shares it with the note pages and the writing sheet. Forgetting goes through
 * that store, whose pending note decides whether the undo bar shows.
 */
#include "Quorlith/Notes/NotesView.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/UnsavedTextGuard.h"
#include "Quorlith/Notes/BringInNotes.h"
#include "Quorlith/Notes/NoteEditor.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Notes/NotePage.h"
#include "Quorlith/Notes/NotesPaper.h"
#include "Quorlith/Notes/NotesRowDelegate.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Notes/NotesStore.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Views/MainBotLoading.h"

#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {


// The undo bar: a capsule over the bottom of the list, 52 high, 18 inside on either side.
class UndoBar final : public QWidget {
public:
    explicit UndoBar(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Color::withOpacity(Color::ink(), 0.12), 1));
        QColor fill = Color::paper();
        fill.setAlphaF(0.94);
        painter.setBrush(fill);
        // Half of the 1-wide pen falls outside the path, so the box is drawn in by 0.5 to keep the
        // outline whole; at 52 high the box is 51 and the ends have a radius of 25.5.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

}  // namespace

// store_ is a reference to a heap object parented to this view, not a plain member, which is what
// lets the destructor hand it on to the account.
NotesView::NotesView(AccountSession& account, UiKit& kit, QWidget* parent)
    : QWidget(parent),
      account_(account),
      kit_(kit),
      store_(*new NotesStore(account.api(), account.graph(), account.clock(), account.mindFocus(), this)) {
    setObjectName(QStringLiteral("notes.view"));
    setWindowTitle(QStringLiteral("Notes"));
    // The rows a new filter brings from the service cross-fade in on the filter's spring. Connected
    // before the list's model is, so the rows shown now are the old ones when the look is taken.
    connect(&store_, &NotesStore::changed, this, [this] {
        // chooseFilter() raises the flag for a list read page by page. Changes during the load
        // pass by, and the first one after it animates once; later changes find the flag down.
        if (!filterMotion_ || store_.loading()) return;
        filterMotion_ = false;
        QLTransition::swap(list_, {}, filterAnimation(), &kit_.lowPower());
    });
    model_ = new NotesListModel(store_, this);
    NotesPaper::apply(this);
    setupContent();
    // Comes after the model in the order of connections, so the model has heard of a change before
    // the counts and words are read from it.
    connect(&store_, &NotesStore::changed, this, &NotesView::refresh);
    // A filter, sort or search changes the rows, and with them the empty words.
    connect(model_, &QAbstractItemModel::modelReset, this, &NotesView::refresh);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &NotesView::refresh);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &NotesView::refresh);
    refresh();
}

NotesView::~NotesView() {
    // A note in the undo bar is still forgotten after the list has gone, and a deletion under way
    // still ends: the store stays with the account until then.
    if (!store_.forgetting()) return;
    // Must happen here: the base destructor deletes whatever is still a child.
    store_.setParent(&account_);
    NotesStore* store = &store_;
    // The store is its own context, so the connection lasts as long as it does. It is deleted
    // later rather than at once because it is still sending the signal.
    connect(store, &NotesStore::changed, store, [store] {
        if (!store->forgetting()) store->deleteLater();
    });
}

void NotesView::setupContent() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    listPage_ = new QWidget(stack_);
    auto* column = new QVBoxLayout(listPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 8, 12, 4);
    auto* heading = new QLabel(QStringLiteral("Notes"), listPage_);
    heading->setFont(QLFont::headline());
    heading->setProperty(NavStack::pageHeadingProperty, true);
    add_ = new QLMenuButton(listPage_);
    add_->setObjectName(QStringLiteral("notes.add"));
    add_->setAccessibleName(QStringLiteral("Add"));
    add_->setToolTip(QStringLiteral("Add"));
    add_->setIcon(NotesPaper::glyph(SymbolName("plus")));
    add_->setPopup(new QMenu(add_));
    NotesPaper::plainMenuButton(add_);
    bar->addWidget(heading, 1);
    // Add stays at the trailing end when a bar above names the list and the heading hides.
    bar->addStretch(0);
    bar->addWidget(add_);
    column->addLayout(bar);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(20, 4, 20, 6);
    header->setSpacing(10);
    count_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, listPage_);
    count_->setObjectName(QStringLiteral("notes.total"));
    header->addWidget(count_);
    filterButton_ = new QLMenuButton(listPage_);
    filterButton_->setObjectName(QStringLiteral("notes.filter"));
    filterButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    filterButton_->setLayoutDirection(Qt::RightToLeft);  // the chevron after the words
    NotesPaper::plainMenuButton(filterButton_);
    filterButton_->setIcon(NotesPaper::glyph(SymbolName("chevron.down")));
    filterButton_->setFont(QLFont::subheadline(QFont::DemiBold));
    filterButton_->setMinimumHeight(32);
    auto* filters = new QMenu(filterButton_);
    filters->setLayoutDirection(Qt::LeftToRight);  // not the button's, which puts its chevron last
    filterButton_->setPopup(filters);
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->addWidget(filterButton_);
    filterRow->addStretch(1);
    header->addLayout(filterRow);
    column->addLayout(header);

    list_ = new QListView(listPage_);
    list_->setObjectName(QStringLiteral("notes.list"));
    list_->setAccessibleName(QStringLiteral("Notes"));
    list_->setModel(model_);
    list_->setItemDelegate(new NotesRowDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Holds because the delegate's height depends on the fonts and not on the row.
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMouseTracking(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Where the desktop activates on a single click, one click sends both signals; open() turns
    // the second down, as page_ is set by then.
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { open(index.row()); });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { open(index.row()); });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Positions come in the viewport's coordinates, not the frame's, so the viewport also maps
        // them back for the menu.
        const QModelIndex index = list_->indexAt(at);
        if (!index.isValid()) return;
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The list may change while the menu is open: the note is found again by its slug, and a note
        // that left the list meanwhile is not forgotten (nor its neighbour in its place).
        QAction* forgetAction = menu->addAction(NotesPaper::glyph(SymbolName("trash")), QStringLiteral("Forget"), this,
                                                [this, slug = model_->note(index.row()).slug] {
                                                    for (int row = 0; row < model_->rowCount(); ++row)
                                                        if (model_->note(row).slug == slug) return forget(row);
                                                });
        forgetAction->setObjectName(QStringLiteral("notes.forget"));
        menu->popup(list_->viewport()->mapToGlobal(at));
    });
    column->addWidget(list_, 1);

    // A child of the viewport, so it is placed in other coordinates than loading_ and undoBar_,
    // which belong to listPage_.
    empty_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 0, list_->viewport());
    empty_->setObjectName(QStringLiteral("notes.empty"));

    loading_ = makeMainBotLoading(kit_, account_.model(), 48, listPage_);
    loading_->setObjectName(QStringLiteral("notes.loading"));

    undoBar_ = new UndoBar(listPage_);
    undoBar_->setObjectName(QStringLiteral("notes.undoBar"));
    auto* undoRow = new QHBoxLayout(undoBar_);
    undoRow->setContentsMargins(18, 0, 18, 0);
    undoRow->setSpacing(12);
    undoText_ = new QLabel(undoBar_);
    undoText_->setObjectName(QStringLiteral("notes.undoText"));
    undoText_->setFont(QLFont::subheadline());
    auto* undo = new QLTextButton(QStringLiteral("Undo"), {false, QLFont::subheadline(QFont::DemiBold)}, undoBar_);
    undo->setObjectName(QStringLiteral("notes.undo"));
    // Goes to the store alone; the bar leaves when refresh() finds no pending note.
    connect(undo, &QAbstractButton::clicked, &store_, &NotesStore::undoForget);
    undoRow->addWidget(undoText_, 1);
    undoRow->addSpacing(8);
    undoRow->addWidget(undo);
    // refresh() casts the bar's effect to this type without a check, so it must stay a
    // QGraphicsOpacityEffect.
    undoBar_->setGraphicsEffect(new QGraphicsOpacityEffect(undoBar_));
    undoBar_->hide();

    stack_->addWidget(listPage_);
    setupMenus();

    // F5 reads the list again, also under a note's page (which reads the same store). A shortcut of
    // the list's own, so it wins over nothing else on the key: its host's rests while the list shows.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { load(); });
}

void NotesView::setupMenus() {
    QMenu* filters = filterButton_->popup();
    for (NotesListModel::Filter f : NotesListModel::filters()) {
        QAction* action = filters->addAction(NotesListModel::title(f));
        // Named after the fixed title, because updateMenus() changes the visible text of
        // Filter::look.
        action->setObjectName(QStringLiteral("notes.filter.") + NotesListModel::title(f));
        connect(action, &QAction::triggered, this, [this, f] { chooseFilter(f); });
        // updateMenus() pairs this list with filters() by index, so both must keep the same order,
        // with one action per filter.
        filterActions_.append(action);
    }
    QMenu* add = add_->popup();
    QAction* write = add->addAction(NotesPaper::glyph(SymbolName("square.and.pencil")), QStringLiteral("Write a note"), this, &NotesView::writeNote);
    write->setObjectName(QStringLiteral("notes.write"));
    QAction* bring = add->addAction(NotesPaper::glyph(SymbolName("square.and.arrow.down")), QStringLiteral("Bring in notes"), this, &NotesView::bringIn);
    bring->setObjectName(QStringLiteral("notes.bringIn"));
    QMenu* sort = add->addMenu(QStringLiteral("Sort"));
    // The group is exclusive, as a QActionGroup is by default, so choosing one order takes the
    // mark off the other.
    auto* group = new QActionGroup(sort);
    for (NotesListModel::Sort s : {NotesListModel::Sort::newest, NotesListModel::Sort::linked}) {
        QAction* action = sort->addAction(NotesListModel::title(s));
        action->setObjectName(QStringLiteral("notes.sort.") + NotesListModel::title(s));
        action->setCheckable(true);
        action->setChecked(s == model_->sort());
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, s] { chooseSort(s); });
    }
}

void NotesView::updateMenus() {
    const QString lookTitle = model_->needsLookTitle();
    for (int i = 0; i < filterActions_.size(); ++i) {
        const NotesListModel::Filter f = NotesListModel::filters().at(i);
        QAction* action = filterActions_.at(i);
        action->setText(f == NotesListModel::Filter::look ? lookTitle : NotesListModel::title(f));
        // The mark is an icon, not a checked state: the old filter loses it in the same pass that
        // gives it to the new one.
        action->setIcon(f == model_->filter() ? NotesPaper::glyph(SymbolName("checkmark")) : QIcon());
    }
    const NotesListModel::Filter current = model_->filter();
    filterButton_->setText(current == NotesListModel::Filter::all    ? QStringLiteral("All notes")
                           : current == NotesListModel::Filter::look ? lookTitle
                                                                     : NotesListModel::title(current));
}

void NotesView::refresh() {
    count_->setText(model_->countLine(total_, freshness_));
    const std::optional<QString> empty = model_->emptyText();
    empty_->setText(empty.value_or(QString()));
    empty_->setVisible(empty.has_value());
    loading_->setVisible(!store_.read());
    const std::optional<QLMemoryFact>& pending = store_.pendingForget();
    // Going out, the bar keeps the name it showed.
    if (pending) undoText_->setText(QStringLiteral("Forgot “") + pending->name + QStringLiteral("”"));
    // Acts on a change from none to some or back, not on each refresh. If another note becomes
    // pending while the bar is up, the name in it changes and no new motion starts.
    if (pending.has_value() != undoWanted_) {
        undoWanted_ = pending.has_value();
        const bool in = undoWanted_;
        // Two motions would both write undoShown_, so the running one ends first.
        if (undoMotion_) undoMotion_->stop();
        if (in) {
            // Set before show(), so the bar does not flash at an older opacity.
            static_cast<QGraphicsOpacityEffect*>(undoBar_->graphicsEffect())->setOpacity(undoShown_);
            undoBar_->show();
        }
        // Starts from where the bar stands, not from an end: undone at 0.4 on the way in, it goes
        // from 0.4 down to 0 without a jump.
        undoMotion_ = QLMotion::run(undoBar_, undoShown_, in ? 1.0 : 0.0, QLMotion::spring(0.3, 1.0), [this, in](const QVariant& value) {
            undoShown_ = std::clamp(value.toDouble(), 0.0, 1.0);
            static_cast<QGraphicsOpacityEffect*>(undoBar_->graphicsEffect())->setOpacity(undoShown_);
            placeOverlays();
            // An outgoing bar is hidden once it reaches 0, so that it takes no clicks while
            // invisible; an incoming one may also start at 0 and must stay shown.
            if (!in && undoShown_ <= 0.0) undoBar_->hide();
        });
    }
    updateMenus();
    placeOverlays();
}

void NotesView::placeOverlays() {
    const QRect area = list_->geometry();
    // Leaves 20 on either side: a viewport 400 wide gives 360. The max keeps a very narrow list
    // from a negative width.
    const int emptyWidth = std::max(0, list_->viewport()->width() - 40);
    // heightForWidth() answers -1 for a widget whose height does not depend on its width; 20
    // stands in then.
    empty_->setGeometry(20, 12, emptyWidth, empty_->heightForWidth(emptyWidth) > 0 ? empty_->heightForWidth(emptyWidth) : 20);
    loading_->adjustSize();
    loading_->move(area.center() - QPoint(loading_->width() / 2, loading_->height() / 2));
    loading_->raise();
    // Out of place by its height and margin below, so it starts and ends just under the bottom edge.
    const int below = qRound((1.0 - undoShown_) * (24 + 52));
    // With undoShown_ at 0 the shift is 76, at 0.5 it is 38 and at 1 there is none. In a list from
    // 0 to 499 the bar's top so goes from 499 up to 423.
    undoBar_->setGeometry(area.left() + 20, area.bottom() - 24 - 52 + below, std::max(0, area.width() - 40), 52);
    undoBar_->raise();
}

void NotesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The overlays are in no layout, so each resize has to place them by hand.
    placeOverlays();
}

void NotesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window returns; it
    // should neither reload nor move the focus.
    if (event->spontaneous()) return;
    load();
    list_->setFocus();
}

void NotesView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && list_->currentIndex().isValid()) {
        forget(list_->currentIndex().row());
        return;
    }
    QWidget::keyPressEvent(event);
}

void NotesView::setTotal(std::optional<qint64> total) {
    total_ = total;
    refresh();
}

void NotesView::setFreshness(std::optional<QString> freshness) {
    freshness_ = std::move(freshness);
    refresh();
}

void NotesView::setMindQuery(const QString& query) {
    if (query == model_->query()) return;
    model_->setQuery(query, true);
    // Before the first load there is nothing to narrow: the first load carries the text.
    if (!store_.read()) return;
    // Each keystroke starts the pause again; a pause cut short loads nothing.
    const quint64 token = ++searchToken_;
    // Typing three letters quickly hands out tokens 1, 2 and 3; when the calls come back, the one
    // holding 3 loads, with the text the model has by then.
    account_.clock().after(searchPauseMs, this, [this, token] {
        if (token == searchToken_) load();
    });
}

void NotesView::load() {
    const NotesListModel::Filter f = model_->filter();
    store_.load({NotesListModel::filterText(f), f == NotesListModel::Filter::look, NotesListModel::sortText(model_->sort()),
                 model_->query()});
}

QLMotion::Animation NotesView::filterAnimation() { return QLMotion::spring(0.2, 1.0); }

void NotesView::chooseFilter(NotesListModel::Filter filter) {
    if (filter == model_->filter()) return;
    // The rows change on the filter's spring: at once when the list filters what it holds, and again
    // when the service answers for a list it reads page by page.
    QLTransition::swap(list_, [&] {
        model_->setFilter(filter);
        model_->resetShown();
        refresh();
    }, filterAnimation(), &kit_.lowPower());
    // A list held in full has already made its change above; one read page by page gets its rows
    // later, so the flag goes up before the load whose answer uses it.
    filterMotion_ = store_.paged();
    load();
}

void NotesView::chooseSort(NotesListModel::Sort sort) {
    if (sort == model_->sort()) return;
    model_->setSort(sort);
    model_->resetShown();
    refresh();
    load();
}

NotePage* NotesView::page() const { return page_; }

void NotesView::open(int row) {
    if (row < 0 || row >= model_->rowCount() || page_) return;
    // A copy, not a reference: the page's forget action holds on to it while the model's rows may
    // change or go.
    const QLMemoryFact note = model_->note(row);
    QPointer<NotesStore> store(&store_);
    auto* page = new NotePage(account_, store_, note, [store, note] {
        if (store) store->forget(note);
    }, stack_);
    connect(page, &NotePage::closeRequested, this, &NotesView::closePage);
    page_ = page;
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
    // The note's bar, with its Back to this list, is the one bar while it shows.
    setProperty(NavStack::ownBarProperty, true);
    page->setFocus();
}

void NotesView::closePage() {
    if (!page_) return;
    stack_->removeWidget(page_);
    // This slot runs from the page's own signal, so the page may be deleted no sooner than after
    // it returns.
    page_->deleteLater();
    setProperty(NavStack::ownBarProperty, false);
    stack_->setCurrentWidget(listPage_);
    list_->setFocus();
}

void NotesView::forget(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    // No question comes first: refresh() shows the undo bar while the store holds the note as
    // pending.
    store_.forget(model_->note(row));
}

void NotesView::afterChange() {
    store_.reload();
    store_.noteChanged();
}

void NotesView::writeNote() {
    // sheet_ is shared with bringIn(), so an open sheet of either kind blocks the other.
    if (sheet_) return;
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("notes.writeSheet"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->resize(560, 520);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<NotesView> self(this);
    // The three empty values stand for a new note, where NotePage::edit() passes the fact, text
    // and type of an existing one.
    auto* editor = new NoteEditor(account_, store_, std::nullopt, std::nullopt, std::nullopt, [self] {
        if (self) self->afterChange();
    }, sheet);
    sheet->setWindowTitle(editor->title());
    layout->addWidget(editor);
    // The guard keeps typed text from an Escape or a closed window. It goes before the sheet does:
    // its filter must not see the sheet's own teardown.
    auto* guard = new UnsavedTextGuard(sheet, [sheet] { QMetaObject::invokeMethod(sheet, &QDialog::accept, Qt::QueuedConnection); });
    connect(editor, &NoteEditor::dirtyChanged, guard, &UnsavedTextGuard::setDirty);
    connect(editor, &NoteEditor::closeRequested, sheet, &QDialog::accept);
    QPointer<UnsavedTextGuard> guarded(guard);
    // Deleting the guard here is also why its own close request above is queued: run directly,
    // accept() would bring finished and destroy the guard inside its callback. The QPointer turns
    // this into a delete of null if the guard has already gone.
    connect(sheet, &QDialog::finished, this, [guarded] { delete guarded.data(); });
    sheet_ = sheet;
    QLSheetCard::present(*sheet);
}

void NotesView::bringIn() {
    if (sheet_) return;
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("notes.bringInSheet"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(QStringLiteral("Bring in notes"));
    sheet->resize(560, 460);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<NotesView> self(this);
    // If the view goes before the callback comes, self is null and nothing is reloaded.
    auto* bring = new BringInNotes(account_, [self] {
        if (self) self->afterChange();
    }, sheet);
    layout->addWidget(bring);
    // Accepting closes the sheet, which then deletes itself and its contents, as it is set to
    // delete on close.
    connect(bring, &BringInNotes::closeRequested, sheet, &QDialog::accept);
    sheet_ = sheet;
    QLSheetCard::present(*sheet);
}

#include "moc_NotesView.cpp"
