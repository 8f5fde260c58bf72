/*
 * Shows the workspace document as editable cards and a folded group of generated sections, and
 * exports its text. The widgets are built once; after that each finished load replaces the held
 * document and calls render, which derives what is visible from the document and the read flags.
 * Loads are coroutines that can outlive the page or overtake each other, so they check both before
 * touching it. Editing goes through a separate sheet that asks for a new load after saving, so the
 * cards change only through a read.
 */
#include "Quorlith/Mind/BusinessView.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Mind/WorkspaceSectionEditor.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Views/MainBotLoading.h"
#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"

#include <QClipboard>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcBusinessView, "com.kovsolutions.quorlith.mind.business", QtInfoMsg)

BusinessView::BusinessView(API api, UiKit& kit, const AppModel& model, QWidget* parent) : QWidget(parent), api_(std::move(api)) {
    setObjectName(QStringLiteral("business.page"));
    setWindowTitle(QStringLiteral("Business and rules"));
    setupContent(kit, model);
    // Needs the widgets from setupContent. With nothing read yet, this gives the starting state:
    // the loading face on, no cards, no export control and no failure line.
    render();
}

// Builds the parts that stay for the life of the page. Cards and generated rows are not made here
// but in render, once there are sections to show.
void BusinessView::setupContent(UiKit& kit, const AppModel& model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The export control, in the page's primary-action place (only while a document is held).
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 0, 20, 0);
    bar->addStretch(1);
    export_ = new QLMenuButton(this);
    export_->setObjectName(QStringLiteral("business.export"));
    export_->setAccessibleName(QStringLiteral("Export"));
    export_->setToolTip(QStringLiteral("Export"));
    export_->setAutoRaise(true);
    // No share sheet on this desktop: the text is copied or saved as a Markdown file.
    auto* menu = new QMenu(export_);
    menu->setObjectName(QStringLiteral("business.export.menu"));
    menu->addAction(QStringLiteral("Copy"), this, &BusinessView::copyExport);
    menu->addAction(QStringLiteral("Save as…"), this, &BusinessView::saveExport);
    export_->setPopup(menu);
    bar->addWidget(export_);
    outer->addLayout(bar);

    const ScrollColumn scrolled = makeScrollColumn(this, {.margins = {20, 0, 20, 40},
                                                          .spacing = 32,
                                                          .takesFocus = true,
                                                          .maximumWidth = 680,
                                                          .place = ScrollColumnLook::Place::centredInRow,
                                                          .sideStretch = 1});
    QScrollArea* scroll = scrolled.area;
    QWidget* column = scrolled.content;
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QVBoxLayout* parts = scrolled.column;

    header_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, column);
    header_->setObjectName(QStringLiteral("business.header"));
    parts->addWidget(header_);
    failure_ = new QLText(couldNotRead, QLFont::subheadline(), QLText::Tone::secondary, 0, column);
    failure_->setObjectName(QStringLiteral("business.failed"));
    parts->addWidget(failure_);
    saveFailure_ = new QLText(couldNotSave, QLFont::subheadline(), QLText::Tone::primary, 0, column);
    saveFailure_->setObjectName(QStringLiteral("business.saveFailed"));
    saveFailure_->setColor(Color::red());
    saveFailure_->setAccessibleName(couldNotSave);
    // Only writeExport shows or hides this line, so a reload does not clear it.
    saveFailure_->hide();
    parts->addWidget(saveFailure_);
    cards_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 32, -1}, column);
    parts->addWidget(cards_);

    // "What bots also get": collapsed until the owner opens it.
    generated_ = new QWidget(column);
    auto* generatedLayout = new QVBoxLayout(generated_);
    generatedLayout->setContentsMargins(0, 0, 0, 0);
    generatedLayout->setSpacing(0);
    generatedToggle_ = new QToolButton(generated_);
    generatedToggle_->setObjectName(QStringLiteral("business.generated"));
    generatedToggle_->setText(QStringLiteral("What bots also get"));
    generatedToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    generatedToggle_->setArrowType(Qt::RightArrow);
    generatedToggle_->setAutoRaise(true);
    generatedToggle_->setCheckable(true);
    // The group's title and arrow, and the export symbol, in the ink colour of the appearance shown.
    const auto tint = [this] {
        export_->setIcon(QIcon(Glyphs::pixmap("square.and.arrow.up", 16, Color::ink(), devicePixelRatioF())));
        QPalette colors = generatedToggle_->palette();
        colors.setColor(QPalette::ButtonText, Color::ink());
        colors.setColor(QPalette::WindowText, Color::ink());
        generatedToggle_->setPalette(colors);
    };
    tint();
    new AppearanceWatch(generatedToggle_, tint);
    // generatedBody_ is made further down. The handler can use it because the button is not
    // toggled before setup ends.
    connect(generatedToggle_, &QToolButton::toggled, this, [this](bool open) {
        showGenerated_ = open;
        generatedToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        generatedBody_->setVisible(open);
    });
    generatedLayout->addWidget(generatedToggle_, 0, Qt::AlignLeft);
    generatedBody_ = new QWidget(generated_);
    auto* generatedColumn = new QVBoxLayout(generatedBody_);
    generatedColumn->setContentsMargins(0, 12, 0, 0);
    generatedColumn->setSpacing(16);
    generatedColumn->addWidget(new QLText(QStringLiteral("I keep these up to date myself."), QLFont::footnote(), QLText::Tone::secondary, 0,
                                          generatedBody_));
    generatedRows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 16, -1}, generatedBody_);
    generatedColumn->addWidget(generatedRows_);
    // Matches the unchecked button and its right arrow; from here on the toggled handler keeps
    // body and arrow in step.
    generatedBody_->hide();
    generatedLayout->addWidget(generatedBody_);
    parts->addWidget(generated_);
    parts->addStretch(1);
    outer->addWidget(scroll, 1);

    // Over the page until the first read ends.
    loading_ = makeMainBotLoading(kit, model, 48, this);
    loading_->setObjectName(QStringLiteral("business.loading"));

    // The page's own F5, while the keys are on it (its host's F5 rests while it is pushed).
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    // Active only while the focus is in this page or one of its children, so F5 elsewhere in the
    // window does not reload it.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this]() { load(); });
}

// Show events come again each time the page returns to view. Only the first one loads; later reads
// come from F5 or from a save.
void BusinessView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeLoading();
    if (shownOnce_) return;
    shownOnce_ = true;
    load();
}

void BusinessView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLoading();
}

// Centres the loading face and keeps it above the scrolled content. A page 800 wide and a face 48
// wide give x = (800 - 48) / 2 = 376. No layout does this, so it is repeated on show, on resize
// and on each render.
void BusinessView::placeLoading() {
    const QSize size = loading_->sizeHint();
    loading_->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    loading_->raise();
}

// Reads the document and applies the answer unless a later request has already been applied.
// Callers may ignore the returned task, since a QCoro task starts at once and runs on without
// being awaited.
QCoro::Task<> BusinessView::load() {
    // The page can be destroyed while the request is under way. From the await on, members are
    // reached only through this pointer, and the API is copied into the coroutine so that it does
    // not depend on the page.
    QPointer<BusinessView> self(this);
    const int generation = ++asked_;
    API api = api_;
    std::optional<WorkspaceDoc> answer;
    try {
        answer = co_await api.get<WorkspaceDoc>(QStringLiteral("/api/world/docs/workspace"), 20);
    } catch (...) {
        // The error itself is not shown; the page says it could not read.
    }
    // With requests 1 and 2 under way, an answer to 2 sets applied_ to 2, and the late answer to 1
    // is dropped since 1 < 2. If 1 answers first it is shown, and 2 then replaces it. A failed
    // read counts as an answer here too.
    if (!self || generation < self->applied_) co_return;
    self->applied_ = generation;
    // A failed read drops the document shown before: the page says it could not read rather than show
    // rules that may no longer hold.
    self->readFailed_ = !answer;
    self->doc_ = std::move(answer);
    // Stays true from now on, so a reload leaves the current cards in view instead of bringing the
    // loading face back.
    self->read_ = true;
    self->render();
    // Sent after render, so listeners find the page already showing the new state.
    Q_EMIT self->loaded();
}

// The second sentence needs a date: without a document, or with one that has no update time, the
// line ends after the first.
QString BusinessView::headerLine() const {
    const QString first = QStringLiteral("Every bot reads this before it answers.");
    const std::optional<QString> newest = doc_ ? doc_->newestUpdate() : std::nullopt;
    if (!newest) return first;
    return first + QStringLiteral(" Changed ") + relativeDateText(newest) + QLatin1Char('.');
}

// Brings every changing part in line with doc_, read_ and readFailed_. It can be called at any
// time after setup. Without a document both section lists are empty, so no section is left for the
// cards or the generated group.
void BusinessView::render() {
    header_->setText(headerLine());
    loading_->setVisible(!read_);
    placeLoading();
    failure_->setVisible(read_ && readFailed_);
    export_->setVisible(doc_.has_value());
    const QList<WorkspaceDoc::Section> mainSections = doc_ ? doc_->mainSections() : QList<WorkspaceDoc::Section>();
    const QList<WorkspaceDoc::Section> generated = doc_ ? doc_->generatedSections() : QList<WorkspaceDoc::Section>();
    // Rebuilt from nothing, so a section missing from the new document can no longer be opened by
    // an Edit button that still exists.
    sections_.clear();
    for (const WorkspaceDoc::Section& section : mainSections) sections_.insert(section.key, section);
    const auto keyOf = [](const WorkspaceDoc::Section& section) { return section.key; };
    // Cards are matched by section key. One callback makes a card, the other refills it through
    // showSection, which is why the Edit button must look its section up by key.
    cards_->setItems(mainSections, keyOf, [this](const WorkspaceDoc::Section& section) { return card(section); },
                     [](QWidget* card, const WorkspaceDoc::Section& section) { showSection(card, section); });
    generated_->setVisible(!generated.isEmpty());
    generatedRows_->setItems(
        generated, keyOf,
        [this](const WorkspaceDoc::Section& section) -> QWidget* {
            auto* row = new QWidget(generatedBody_);
            row->setObjectName(QStringLiteral("business.generated.") + section.key);
            auto* lines = new QVBoxLayout(row);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(4);
            lines->addWidget(new QLText(WorkspaceDoc::sectionTitle(section.key), QLFont::headline(), QLText::Tone::primary, 0, row));
            auto* text = new QLText(section.textOrEmpty(), QLFont::subheadline(), QLText::Tone::secondary, 0, row);
            text->setObjectName(QStringLiteral("business.generated.text"));
            lines->addWidget(text);
            lines->addWidget(new QLRowDivider(0, row));
            return row;
        },
        [](QWidget* row, const WorkspaceDoc::Section& section) {
            // Only the text is refreshed, because the title follows from the key and the key does
            // not change for a row. The label is found by the object name set when the row was
            // made, so both names must stay the same.
            row->findChild<QLText*>(QStringLiteral("business.generated.text"))->setText(section.textOrEmpty());
        });
}

// Fills a new card and refreshes an existing one alike. It finds the labels by object name, so it
// needs no state of the page. Text of nothing but white space counts as empty and gets the
// placeholder in the secondary tone.
void BusinessView::showSection(QWidget* card, const WorkspaceDoc::Section& section) {
    const QString text = section.textOrEmpty().trimmed();
    auto* body = card->findChild<QLText*>(QStringLiteral("business.text"));
    body->setText(text.isEmpty() ? QStringLiteral("Nothing written yet.") : text);
    body->setTone(text.isEmpty() ? QLText::Tone::secondary : QLText::Tone::primary);
    // The count only near the limit: above 80 %.
    auto* count = card->findChild<QLText*>(QStringLiteral("business.count"));
    // Both numbers must be present. With a maximum of 1000, 800 characters show no count and 801
    // do, as exactly 80 % is not yet near.
    const bool near = section.max && section.chars && double(*section.chars) > 0.8 * double(*section.max);
    if (!near) {
        // A plain line, no control: it goes at once.
        if (count) {
            // Deletion waits for the event loop. Taking the label out of the card now removes it
            // from the layout, and a later findChild cannot pick up a label that is about to go.
            count->setParent(nullptr);
            count->deleteLater();
        }
        return;
    }
    if (!count) {
        count = new QLText(QString(), QLFont::monospacedDigits(QLFont::footnote()), QLText::Tone::secondary, 1, card);
        count->setObjectName(QStringLiteral("business.count"));
        card->layout()->addWidget(count);
        // A child added to a parent that is already on screen starts hidden.
        count->show();
    }
    count->setText(LocaleText::grouped(*section.chars) + QStringLiteral(" of ") + LocaleText::grouped(*section.max));
}

// Builds the fixed frame of a card, its title, Edit button and empty body, and leaves the content
// to showSection, so new and refreshed cards follow the same rules.
QWidget* BusinessView::card(const WorkspaceDoc::Section& section) {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("business.card.") + section.key);
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(12);
    QPointer<BusinessView> self(this);
    // Edit opens the section as last read, not as it was when the card was made.
    const QString key = section.key;
    auto* header = new QLSectionHeader(WorkspaceDoc::sectionTitle(section.key), QStringLiteral("Edit"), [self, key]() {
        // Does nothing if the last read no longer had this section. The value is a copy, so edit
        // does not hold a reference into sections_, which the next render clears.
        if (self && self->sections_.contains(key)) self->edit(self->sections_.value(key));
    }, card);
    if (header->trailingButton()) header->trailingButton()->setObjectName(QStringLiteral("business.edit.") + section.key);
    lines->addWidget(header);
    auto* body = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, card);
    body->setObjectName(QStringLiteral("business.text"));
    lines->addWidget(body);
    showSection(card, section);
    return card;
}

// Keeps one editor open at a time: an earlier one is closed first. The editor deletes itself on
// closing and editor_ then becomes null by itself, so the returned pointer is valid only while the
// sheet is open.
WorkspaceSectionEditor* BusinessView::edit(const WorkspaceDoc::Section& section) {
    if (editor_) editor_->close();
    QPointer<BusinessView> self(this);
    // After a save that took effect the page reads the document again before the sheet closes.
    auto saved = [self]() -> QCoro::Task<> {
        if (self) return self->load();
        // The page is gone, so the editor gets a task that is already finished. The inner lambda
        // captures nothing, because a coroutine must not rely on captures of a temporary lambda.
        return []() -> QCoro::Task<> { co_return; }();
    };
    editor_ = new WorkspaceSectionEditor(api_, section, saved, this);
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    QLSheetCard::present(*editor_);
    return editor_;
}

void BusinessView::copyExport() {
    if (doc_) QGuiApplication::clipboard()->setText(doc_->exportText());
}

void BusinessView::saveExport() {
    if (!doc_) return;
    // Taken before the dialog opens, so a reload while the owner picks a place does not change
    // what is saved.
    const QString text = doc_->exportText();
    QPointer<BusinessView> self(this);
    auto* dialog = new QFileDialog(this, QStringLiteral("Business and rules"), QStringLiteral("Business and rules.md"),
                                   QStringLiteral("Markdown (*.md)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an ending gets one: "rules" becomes "rules.md".
    dialog->setDefaultSuffix(QStringLiteral("md"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [self, text](const QString& path) {
        if (self) self->writeExport(path, text);
    });
    // Returns at once; the writing happens in the fileSelected handler, and a cancelled dialog
    // writes nothing.
    dialog->open();
}

bool BusinessView::writeExport(const QString& path, const QString& text) {
    // Written whole or not at all: a file that could not be written (a folder without the right to
    // write, a full disk) keeps what it held, and the page says so.
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    // The steps run in order and the first failure ends the chain. The written length is compared
    // in UTF-8 bytes, not characters, since "é" is one character but two bytes. Only commit
    // replaces the target; without it QSaveFile discards its temporary file.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written) qCWarning(lcBusinessView) << "the document could not be saved:" << file.errorString();
    // A later save that succeeds also takes the earlier failure line away.
    saveFailure_->setVisible(!written);
    return written;
}

#include "moc_BusinessView.cpp"
