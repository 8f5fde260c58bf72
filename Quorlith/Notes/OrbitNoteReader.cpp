#include "Quorlith/Notes/OrbitNoteReader.h"

#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Notes/NoteBody.h"
#include "Quorlith/Notes/NoteEditor.h"
#include "Quorlith/Notes/NotesPaper.h"
#include "Quorlith/Notes/RelatedNotes.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Notes/NoteRecords.h"
#include "Quorlith/Stores/Notes/NoteText.h"
#include "Quorlith/Views/OrbitFullState.h"
#include "Quorlith/Wire/ServerText.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// What a reader pushes onto the sheet's stack; each names the page that asked.
struct OrbitLinkedNoteRoute {
    QPointer<OrbitNoteReader> from;
    QLMemoryFact fact;
};
struct OrbitNoteEditorRoute {
    QPointer<OrbitNoteReader> from;
};

// The way back from a pushed page: Back, and Escape or Alt+Left through the stack.
QLButton* backButton(QWidget* page) {
    auto* back = new QLButton(QStringLiteral("Back"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::compact, false}, page);
    back->setSymbol(SymbolName("chevron.left"));
    back->setObjectName(QStringLiteral("note.back"));
    QObject::connect(back, &QAbstractButton::clicked, page, [page] {
        if (auto* stack = qobject_cast<NavStack*>(page->parentWidget())) stack->dismiss(page);
    });
    return back;
}

// A linked note the graph no longer holds: nothing to read, only the way back.
QWidget* missingPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("note.missing"));
    NotesPaper::apply(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 8, 12, 8);
    column->addWidget(backButton(page), 0, Qt::AlignLeft);
    column->addStretch(1);
    return page;
}

}  // namespace

OrbitNoteReader::OrbitNoteReader(AccountSession& account, OrbitGraph::Node node, Related related, QWidget* parent)
    : QWidget(parent), account_(account), node_(std::move(node)), related_(std::move(related)) {
    setObjectName(QStringLiteral("orbit.noteReader"));
    NotesPaper::apply(this);
    setupContent();
    refresh();
}

void OrbitNoteReader::addDestinations(NavStack& stack) {
    stack.addDestination<OrbitLinkedNoteRoute>([](const OrbitLinkedNoteRoute& route) -> QWidget* {
        return route.from ? route.from->destination(route.fact) : nullptr;
    });
    stack.addDestination<OrbitNoteEditorRoute>([](const OrbitNoteEditorRoute& route) -> QWidget* {
        return route.from ? route.from->makeEditor() : nullptr;
    });
}

NavStack* OrbitNoteReader::stack() const { return qobject_cast<NavStack*>(parentWidget()); }

QString OrbitNoteReader::key() const { return OrbitFullState::noteKey(node_); }

QLMemoryFact OrbitNoteReader::linkedFact(const OrbitGraph::Node& node) {
    return {OrbitFullState::noteKey(node), node.name, node.preview, std::nullopt, node.updatedAt};
}

QLMemoryFact OrbitNoteReader::editorFact() const { return {key(), node_.name, std::nullopt, std::nullopt, node_.updatedAt}; }

void OrbitNoteReader::setupContent() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The bar: Back (above the stack's root) at the leading end, Edit in the primary place.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    backButton_ = backButton(this);
    backButton_->hide();
    bar->addWidget(backButton_);
    bar->addStretch(1);
    editButton_ = new QLButton(QStringLiteral("Edit"), QLButtonStyle{QLButtonKind::secondary, QLButtonSize::compact, false}, this);
    editButton_->setObjectName(QStringLiteral("note.edit"));
    connect(editButton_, &QAbstractButton::clicked, this, &OrbitNoteReader::edit);
    bar->addWidget(editButton_);
    // The way out of the sheet the reader stands in, beside Edit on the same line; the graph lets go
    // of the note as its sheet closes.
    doneButton_ = new QLTextButton(QStringLiteral("Done"), QLTextButtonStyle{false, QLFont::body(QFont::DemiBold)}, this);
    doneButton_->setObjectName(QStringLiteral("note.done"));
    doneButton_->hide();
    connect(doneButton_, &QAbstractButton::clicked, this, [this] {
        if (auto* sheet = qobject_cast<QDialog*>(window())) sheet->reject();
    });
    bar->addSpacing(6);
    bar->addWidget(doneButton_, 0, Qt::AlignVCenter);
    outer->addLayout(bar);

    //   | 20 [title, Changed …, text, Related] 20 |  stretch  |   the inset column at most 640 wide,
    //                                                           kept to the left on a wide sheet
    const ScrollColumn scrolled = makeScrollColumn(this, {.margins = {20, 20, 20, 20},
                                                          .spacing = 12,
                                                          .takesFocus = true,
                                                          .maximumWidth = 640,
                                                          .place = ScrollColumnLook::Place::leftInRow});
    QScrollArea* scroll = scrolled.area;
    QWidget* content = scrolled.content;
    QVBoxLayout* column = scrolled.column;
    column->setAlignment(Qt::AlignTop);

    title_ = new QLText(NoteText::noteDisplayTitle(node_.name), QLFont::title2(QFont::DemiBold), QLText::Tone::primary, 3, content);
    title_->setObjectName(QStringLiteral("note.title"));
    changed_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, content);
    changed_->setObjectName(QStringLiteral("note.changed"));
    if (node_.updatedAt) changed_->setText(QStringLiteral("Changed ") + relativeDateText(node_.updatedAt) + u'.');
    changed_->setVisible(node_.updatedAt.has_value());
    noteBody_ = new NoteBody(account_.markdown(), content);
    QPointer<OrbitNoteReader> self(this);
    noteBody_->setActions([self] { if (self) self->edit(); }, [self] { if (self) self->reload(); });
    relatedNotes_ = new RelatedNotes(content);
    connect(relatedNotes_, &RelatedNotes::opened, this, [this](const QLMemoryFact& fact) {
        if (NavStack* stack = this->stack()) stack->push(OrbitLinkedNoteRoute{this, fact});
    });
    for (QWidget* item : {static_cast<QWidget*>(title_), static_cast<QWidget*>(changed_), static_cast<QWidget*>(noteBody_),
                          static_cast<QWidget*>(relatedNotes_)})
        column->addWidget(item);
    column->addStretch(1);
    outer->addWidget(scroll, 1);
}

void OrbitNoteReader::refresh() {
    noteBody_->present(body_, failed_, node_.preview);
    QList<QLMemoryFact> facts;
    if (related_)
        for (const OrbitGraph::Node& linked : related_(node_)) facts.append(linkedFact(linked));
    relatedNotes_->setNotes(facts);
    // Editing needs text to start from: off until a read succeeded once.
    editButton_->setEnabled(body_.has_value());
}

void OrbitNoteReader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const NavStack* stack = this->stack();
    backButton_->setVisible(stack && stack->root() != this);
    doneButton_->setVisible(qobject_cast<QDialog*>(window()) != nullptr);
    // Coming on screen, not a window coming back from the task bar.
    if (!event->spontaneous()) reload();
}

void OrbitNoteReader::reload() {
    failed_ = false;
    refresh();
    // The text read last stays on screen until the new one comes. A read that a newer one overtook
    // writes nothing. The GET repeats itself once on a network failure or a timeout.
    [](QPointer<OrbitNoteReader> self, API api, QString path, int generation) -> QCoro::Task<> {
        std::optional<BrainNote> note;
        try {
            note = co_await api.get<BrainNote>(path, 20);
        } catch (...) {
        }
        if (!self || generation != self->generation_) co_return;
        if (note) {
            self->body_ = note->body.value_or(QString());
            self->type_ = note->type;
        } else {
            self->failed_ = true;
        }
        self->refresh();
        Q_EMIT self->loaded();
    }(this, account_.api(), QStringLiteral("/api/world/brain/") + API::encodePathSegment(key()), ++generation_);
}

void OrbitNoteReader::edit() {
    if (!body_ || editing_) return;
    if (NavStack* stack = this->stack()) stack->push(OrbitNoteEditorRoute{this});
}

QWidget* OrbitNoteReader::makeEditor() {
    if (!body_ || editing_) return nullptr;
    // A save outlives the editor; the read that follows it only while this page lives.
    QPointer<OrbitNoteReader> self(this);
    auto* editor = new NoteEditor(account_, account_.notes(), editorFact(), body_.value_or(QString()), type_, [self] {
        if (self) self->reload();
    });
    editing_ = true;
    connect(editor, &QObject::destroyed, this, [this] { editing_ = false; });
    connect(editor, &NoteEditor::closeRequested, this, [this, editor] {
        if (NavStack* stack = this->stack()) stack->dismiss(editor);
    });
    return editor;
}

QWidget* OrbitNoteReader::destination(const QLMemoryFact& fact) {
    for (const OrbitGraph::Node& linked : related_ ? related_(node_) : QList<OrbitGraph::Node>{})
        if (OrbitFullState::noteKey(linked) == fact.slug) return new OrbitNoteReader(account_, linked, related_);
    return missingPage();
}

#include "moc_OrbitNoteReader.cpp"
