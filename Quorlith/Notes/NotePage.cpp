/*
 * Shows one note and runs the actions on it, using a small stack of its own: the main column at
 * the bottom, and an editor or a related note's page on top until its closeRequested pops it.
 * Actions and finished requests write the page's fields and then call refresh(), which sets the
 * widgets from those fields and the store. Reading and confirming run as detached coroutines that
 * hold the page through a QPointer, so they may end after it has gone.
 */
#include "Quorlith/Notes/NotePage.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Notes/NoteBody.h"
#include "Quorlith/Notes/NoteEditor.h"
#include "Quorlith/Notes/NotesPaper.h"
#include "Quorlith/Notes/RelatedNotes.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Mind/NeedsLook.h"
#include "Quorlith/Stores/Notes/NoteText.h"
#include "Quorlith/Stores/Notes/NotesStore.h"
#include "Quorlith/Wire/MindLabels.h"
#include "Quorlith/Wire/ServerText.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Looks in the list first and in the graph second. A key known to neither still gives a note to
// open: for "trip-plan" both slug and name become "trip-plan", and load() needs no more than the
// slug.
QLMemoryFact NotePage::factFor(const NotesStore& store, const QString& key) {
    for (const QLMemoryFact& f : store.facts())
        if (f.slug == key) return f;
    if (const auto node = store.graph().constFind(key); node != store.graph().constEnd())
        return {key, node->name, node->preview, std::nullopt, node->updatedAt};
    return {key, key, std::nullopt, std::nullopt, std::nullopt};
}

NotePage::NotePage(AccountSession& account, QString noteKey, QWidget* parent)
    : NotePage(account, account.notes(), factFor(account.notes(), noteKey), {}, parent) {}

NotePage::NotePage(AccountSession& account, NotesStore& store, QLMemoryFact fact, std::function<void()> forget, QWidget* parent)
    : QWidget(parent), account_(account), store_(store), fact_(std::move(fact)), forget_(std::move(forget)) {
    setObjectName(QStringLiteral("note.page"));
    setWindowTitle(QStringLiteral("Note"));
    NotesPaper::apply(this);
    // forget_ has to be set by now, because the menu is built once and takes its Forget entry from
    // it. The first refresh() comes later, as it writes to the widgets made here.
    setupContent();
    connect(&store_, &NotesStore::changed, this, &NotePage::refresh);
    refresh();
}

NoteEditor* NotePage::editor() const { return editor_; }

// Index 0 is the main column, so a count of 1 means nothing is pushed; with a count of 2 the
// answer is the widget at index 1.
QWidget* NotePage::pushed() const { return stack_->count() > 1 ? stack_->widget(stack_->count() - 1) : nullptr; }

void NotePage::setupContent() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    main_ = new QWidget(stack_);
    // The page takes the keyboard through its main column, where its keys live; Tab goes on to the
    // controls and the note itself, not to the empty column.
    main_->setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(main_);
    auto* mainLayout = new QVBoxLayout(main_);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    // The bar: back, the window title, then Edit and More in the primary place.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    auto* back = new QLButton(QStringLiteral("Back"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::compact, false}, main_);
    back->setSymbol(SymbolName("chevron.left"));
    back->setObjectName(QStringLiteral("note.back"));
    connect(back, &QAbstractButton::clicked, this, &NotePage::closeRequested);
    // The toolbar's keys: Alt+Left goes back, Ctrl+E edits (while the page itself is on top).
    auto* backKey = new QShortcut(QKeySequence::Back, main_, [this] { Q_EMIT closeRequested(); }, Qt::WidgetWithChildrenShortcut);
    Q_UNUSED(backKey);
    auto* heading = new QLabel(QStringLiteral("Note"), main_);
    heading->setFont(QLFont::headline());
    heading->setAlignment(Qt::AlignCenter);
    editButton_ = new QLButton(QStringLiteral("Edit"), QLButtonStyle{QLButtonKind::secondary, QLButtonSize::compact, false}, main_);
    editButton_->setObjectName(QStringLiteral("note.edit"));
    connect(editButton_, &QAbstractButton::clicked, this, &NotePage::edit);
    // Belongs to the main column, not to the page: a pushed editor or note is the column's sibling
    // in the stack, so with the focus there this key does not fire.
    auto* editKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), main_, [this] {
        if (editButton_->isEnabled()) edit();
    }, Qt::WidgetWithChildrenShortcut);
    Q_UNUSED(editKey);
    more_ = new QLMenuButton(main_);
    more_->setObjectName(QStringLiteral("note.more"));
    more_->setAccessibleName(QStringLiteral("More"));
    more_->setToolTip(QStringLiteral("More"));
    more_->setIcon(NotesPaper::glyph(SymbolName("ellipsis")));
    auto* menu = new QMenu(more_);
    menu->addAction(NotesPaper::glyph(SymbolName("doc.on.doc")), QStringLiteral("Copy"), this, &NotePage::copy);
    QAction* orbit = menu->addAction(NotesPaper::glyph(SymbolName("circle.hexagongrid")), QStringLiteral("See in Orbit"), this, &NotePage::seeInOrbit);
    orbit->setObjectName(QStringLiteral("note.orbit"));
    if (forget_) {
        QAction* forget = menu->addAction(NotesPaper::glyph(SymbolName("trash")), QStringLiteral("Forget"), this, &NotePage::forgetAndClose);
        forget->setObjectName(QStringLiteral("note.forget"));
    }
    more_->setPopup(menu);
    NotesPaper::plainMenuButton(more_);
    bar->addWidget(back);
    bar->addWidget(heading, 1);
    bar->addWidget(editButton_);
    bar->addWidget(more_);
    mainLayout->addLayout(bar);

    const ScrollColumn scrolled =
        makeScrollColumn(main_, {.margins = {20, 20, 20, 20}, .spacing = 14, .takesFocus = true, .maximumWidth = 680});
    scroll_ = scrolled.area;
    QScrollArea* scroll = scroll_;
    QWidget* content = scrolled.content;
    QVBoxLayout* column = scrolled.column;
    column->setAlignment(Qt::AlignTop);

    title_ = new QLText(QString(), QLFont::title(QFont::Bold), QLText::Tone::primary, 3, content);
    title_->setObjectName(QStringLiteral("note.title"));
    origin_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, content);
    origin_->setObjectName(QStringLiteral("note.origin"));
    notice_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::primary, 0, content);
    notice_->setObjectName(QStringLiteral("note.notice"));
    confirmButton_ = new QLTextButton(QStringLiteral("Still true"), {false, QLFont::subheadline(QFont::DemiBold)}, content);
    confirmButton_->setObjectName(QStringLiteral("note.confirm"));
    connect(confirmButton_, &QAbstractButton::clicked, this, &NotePage::confirm);
    confirmWordsLine_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, content);
    confirmWordsLine_->setObjectName(QStringLiteral("note.confirmWords"));
    confirmedLine_ = new QLText(QStringLiteral("Marked as still true."), QLFont::footnote(), QLText::Tone::secondary, 0, content);
    confirmedLine_->setObjectName(QStringLiteral("note.confirmed"));
    noteBody_ = new NoteBody(account_.markdown(), content);
    noteBody_->setActions([this] { edit(); }, [this] { load(); });
    related_ = new RelatedNotes(content);
    connect(related_, &RelatedNotes::opened, this, [this](const QLMemoryFact& note) {
        // A related note shares this page's store but gets an empty forget action, so its menu has
        // no Forget. It can open related notes in turn, on its own stack.
        auto* page = new NotePage(account_, store_, note, {}, stack_);
        connect(page, &NotePage::closeRequested, this, &NotePage::pop);
        push(page);
    });
    // The order here is the order on screen. The button alone gets an alignment, which keeps it at
    // its own width; the others fill the column.
    for (QWidget* w : {static_cast<QWidget*>(title_), static_cast<QWidget*>(origin_), static_cast<QWidget*>(notice_),
                       static_cast<QWidget*>(confirmButton_), static_cast<QWidget*>(confirmWordsLine_),
                       static_cast<QWidget*>(confirmedLine_), static_cast<QWidget*>(noteBody_), static_cast<QWidget*>(related_)})
        column->addWidget(w, 0, w == confirmButton_ ? Qt::AlignLeft : Qt::Alignment());
    column->addStretch(1);
    mainLayout->addWidget(scroll, 1);
    // Goes into the stack first, since pushed() counts on the main column being index 0.
    stack_->addWidget(main_);
}

// A title from the service wins; until one is read, or when it is empty, the display form of the
// name in fact_ is used.
QString NotePage::titleText() const {
    if (serverTitle_ && !serverTitle_->isEmpty()) return *serverTitle_;
    return NoteText::noteDisplayTitle(fact_.name);
}

// With both parts the line reads "label, changed date"; with one missing, the comma goes too, and
// with neither the line is empty.
QString NotePage::originText() const {
    QStringList parts;
    if (fact_.source) parts.append(MindLabels::noteSourceLabel(*fact_.source));
    if (fact_.updatedAt) parts.append(QStringLiteral("changed ") + relativeDateText(fact_.updatedAt));
    return parts.join(QStringLiteral(", "));
}

// The first match wins, so a note both stale and orphan gets the question about its age, the
// notice that refresh() pairs with the confirm button.
std::optional<QString> NotePage::noticeText() const {
    const auto node = store_.graph().constFind(fact_.slug);
    if (!store_.needsLook(fact_.slug) || node == store_.graph().constEnd()) return std::nullopt;
    if (node->stale.value_or(false)) return QStringLiteral("Not changed in a long time. Is it still true?");
    if (node->orphan.value_or(false)) return QStringLiteral("Nothing links here and no bot uses it.");
    return QStringLiteral("Disagrees with another note.");
}

void NotePage::refresh() {
    title_->setText(titleText());
    // The note is what a person reads here with the keyboard: the column and the scrolled note say
    // which note it is.
    main_->setAccessibleName(titleText());
    scroll_->setAccessibleName(titleText());
    origin_->setText(originText());
    const std::optional<QString> notice = noticeText();
    notice_->setText(notice.value_or(QString()));
    notice_->setVisible(notice.has_value());
    const auto node = store_.graph().constFind(fact_.slug);
    const bool stale = notice && node != store_.graph().constEnd() && node->stale.value_or(false);
    // confirmed_ hides the button even while the graph still calls the note stale, so a saved mark
    // is not offered again on this page.
    confirmButton_->setVisible(stale && !confirmed_);
    confirmButton_->setText(confirming_ ? QStringLiteral("Saving") : QStringLiteral("Still true"));
    confirmButton_->setEnabled(!confirming_);
    confirmWordsLine_->setText(confirmWords_.value_or(QString()));
    confirmWordsLine_->setVisible(notice && confirmWords_);
    confirmedLine_->setVisible(confirmed_);
    noteBody_->present(body_, failed_, fact_.description);
    related_->setNotes(store_.related(fact_.slug));
    // An empty text counts as read, so an empty note can be edited; one not read yet cannot, or
    // the editor would open without its text.
    editButton_->setEnabled(body_.has_value());
}

void NotePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

void NotePage::load() {
    // body_ stays as it is: during another read, and after one that fails, the earlier text is
    // kept and Edit stays enabled.
    failed_ = false;
    refresh();
    // A read that a newer one overtook writes nothing: the newest read's answer is the one shown.
    [](QPointer<NotePage> self, API api, QString path, int generation) -> QCoro::Task<> {
        // The lambda captures nothing and takes its values as parameters, because parameters are
        // copied into the coroutine's frame, while captures would die with the lambda object at
        // the first suspension.
        std::optional<BrainNote> note;
        try {
            note = co_await api.get<BrainNote>(path, 20);
        } catch (...) {
        }
        // Two showings in quick succession start reads 1 and 2; when 1 answers, readGeneration_ is
        // 2 and it stops here, whether it succeeded or failed. self is tested first, since the
        // counter lives in the page.
        if (!self || generation != self->readGeneration_) co_return;
        if (note) {
            // A note without a body becomes an empty string, because no value means not read yet.
            self->body_ = note->body.value_or(QString());
            self->type_ = note->type;
            self->serverTitle_ = note->title;
        } else {
            self->failed_ = true;
        }
        self->refresh();
        // Comes after refresh(), so a listener finds the new title in place; a failed read does
        // not send it.
        if (note) Q_EMIT self->loaded();
    }(this, account_.api(), QStringLiteral("/api/world/brain/") + API::encodePathSegment(fact_.slug), ++readGeneration_);
}

void NotePage::push(QWidget* page) {
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
}

void NotePage::pop() {
    QWidget* top = pushed();
    if (!top) return;
    stack_->removeWidget(top);
    // pop() runs from the pushed page's own closeRequested, so the page must outlive this call; an
    // immediate delete would destroy the sender in mid-signal.
    top->deleteLater();
    stack_->setCurrentWidget(main_);
    main_->setFocus();
}

void NotePage::edit() {
    // Needs a body that was read, and turns down a second editor while the first lives; editor_ is
    // a QPointer and clears itself once the popped editor is deleted.
    if (!body_ || editor_) return;
    // The reload after a save belongs to the store and to this page while it lives.
    QPointer<NotePage> self(this);
    QPointer<NotesStore> store(&store_);
    auto* editor = new NoteEditor(account_, store_, fact_, body_, type_, [self, store] {
        // Popping the editor brings no show event to the page itself, so the saved text has to be
        // read again from here.
        if (self) self->load();
        if (!store) return;
        // The list keeps what it asked for: the same query again.
        store->reload();
        store->noteChanged();
    }, stack_);
    connect(editor, &NoteEditor::closeRequested, this, &NotePage::pop);
    editor_ = editor;
    push(editor);
    editor->setFocus();
}

void NotePage::copy() {
    const QString text = body_ ? *body_ : fact_.description.value_or(QString());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(NoteText::noteReadableText(text));
}

void NotePage::seeInOrbit() { store_.focus(fact_.slug); }

void NotePage::forgetAndClose() {
    // The page may have been opened without this action, and calling an empty std::function
    // throws.
    if (forget_) forget_();
    Q_EMIT closeRequested();
}

void NotePage::confirm() {
    // Set before the refresh, which then disables the button, so a second click cannot start
    // another request meanwhile.
    confirming_ = true;
    refresh();
    // Not tied to the page: the mark is sent to its end; the page shows the outcome while it lives. The
    // same mark as the graph's needs-a-look card, so both send the same request.
    [](QPointer<NotePage> self, API api, QString slug, QPointer<NotesStore> store) -> QCoro::Task<> {
        // No words back means the mark was saved; any words, returned or set by the catch, are
        // what the page shows.
        std::optional<QString> words;
        try {
            words = co_await NeedsLook::confirm(api, slug);
        } catch (...) {
            words = QStringLiteral("That did not save. Try again.");
        }
        // Comes before the test of the page, so the store hears of a saved mark even when the page
        // has closed.
        if (!words && store) store->noteChanged();
        if (!self) co_return;
        self->confirmWords_ = words;
        self->confirming_ = false;
        if (!words) self->confirmed_ = true;
        self->refresh();
    }(this, account_.api(), fact_.slug, QPointer<NotesStore>(&store_));
}

#include "moc_NotePage.cpp"
