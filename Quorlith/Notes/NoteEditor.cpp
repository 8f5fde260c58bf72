#include "Quorlith/Notes/NoteEditor.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/GrowingField.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Notes/NotesPaper.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Notes/NoteText.h"
#include "Quorlith/Stores/Notes/NotesStore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

const QList<NoteEditor::Kind>& NoteEditor::noteKinds() {
    static const QList<Kind> kinds = {{QStringLiteral("reference"), QStringLiteral("A fact")},
                                      {QStringLiteral("project"), QStringLiteral("Something we are working on")},
                                      {QStringLiteral("feedback"), QStringLiteral("A correction")},
                                      {QStringLiteral("user"), QStringLiteral("About you")}};
    return kinds;
}

bool NoteEditor::hasChanges(const QString& text, const QString& original, bool existing, const QString& name) {
    // Canonically equal texts are the same text; nothing is trimmed, so one added space is a change.
    if (text.normalized(QString::NormalizationForm_D) != original.normalized(QString::NormalizationForm_D)) return true;
    if (existing) return false;
    return !NoteText::trimBlanks(name).isEmpty();
}

bool NoteEditor::canSave(bool working, const QString& name, const QString& text) {
    if (working) return false;
    if (NoteText::trimBlanks(name).isEmpty()) return false;
    return !NoteText::trimBlanksAndLineBreaks(text).isEmpty();
}

QJsonObject NoteEditor::requestBody(const std::optional<QString>& slug, const std::optional<QString>& name,
                                    const std::optional<QString>& type, const QString& text) {
    QJsonObject body{{QStringLiteral("kind"), QStringLiteral("memory")},
                     {QStringLiteral("type"), type.value_or(QStringLiteral("reference"))},
                     {QStringLiteral("body"), text}};
    if (slug) body.insert(QStringLiteral("slug"), *slug);
    if (name) body.insert(QStringLiteral("name"), NoteText::trimBlanks(*name));
    return body;
}

NoteEditor::NoteEditor(AccountSession& account, const NotesStore& notes, std::optional<QLMemoryFact> fact, std::optional<QString> body,
                       std::optional<QString> type, std::function<void()> saved, QWidget* parent)
    : QWidget(parent),
      account_(account),
      fact_(std::move(fact)),
      type_(std::move(type)),
      saved_(std::move(saved)),
      original_(body.value_or(QString())) {
    setObjectName(QStringLiteral("note.editor"));
    // A note a listing read keeps the name the service gave it (none for a nameless one); a note opened
    // before any listing read it (from the graph's reader) sends the name it is shown with.
    if (fact_) {
        rawName_ = notes.knows(fact_->slug) ? notes.rawName(fact_->slug) : std::optional<QString>(fact_->name);
    }
    NotesPaper::apply(this);
    setupContent();
    refresh();
}

QString NoteEditor::title() const { return fact_ ? QStringLiteral("Change note") : QStringLiteral("Write a note"); }

bool NoteEditor::hasChanges() const { return hasChanges(text_->toPlainText(), original_, fact_.has_value(), name_->text()); }

bool NoteEditor::canSave() const { return canSave(working_, name_->text(), text_->toPlainText()); }

void NoteEditor::setupContent() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The opener's bar: Cancel at the leading end, the title, Save at the trailing end.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    cancelButton_ = new QLButton(QStringLiteral("Cancel"), QLButtonStyle{QLButtonKind::secondary, QLButtonSize::compact, false}, this);
    cancelButton_->setObjectName(QStringLiteral("note.editor.cancel"));
    auto* heading = new QLabel(title(), this);
    heading->setObjectName(QStringLiteral("note.editor.title"));
    heading->setFont(QLFont::headline());
    heading->setAlignment(Qt::AlignCenter);
    saveButton_ = new QLButton(QStringLiteral("Save"), QLButtonStyle{QLButtonKind::primary, QLButtonSize::compact, false}, this);
    saveButton_->setObjectName(QStringLiteral("note.editor.save"));
    saveButton_->setDefault(true);
    bar->addWidget(cancelButton_);
    bar->addWidget(heading, 1);
    bar->addWidget(saveButton_);
    outer->addLayout(bar);

    const ScrollColumn scrolled =
        makeScrollColumn(this, {.margins = {20, 0, 20, 16}, .spacing = 0, .takesFocus = true, .maximumWidth = 680});
    QScrollArea* scroll = scrolled.area;
    QWidget* page = scrolled.content;
    QVBoxLayout* column = scrolled.column;

    name_ = new QLineEdit(fact_ ? fact_->name : QString(), page);
    name_->setObjectName(QStringLiteral("note.editor.name"));
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setAccessibleName(QStringLiteral("Name"));
    name_->setFont(QLFont::title3(QFont::DemiBold));
    name_->setFrame(false);
    // A note's name is the service's key for it: it is not changed here.
    name_->setEnabled(!fact_);
    column->addSpacing(12);
    column->addWidget(name_);
    column->addSpacing(12);

    // The kind row: the kit's picker, its title "Kind" in the secondary tone, centred in a row at
    // least 52 high.
    QList<QLPicker::Choice> kinds;
    for (const Kind& kind : noteKinds()) kinds.append({kind.title, kind.value});
    // A kind the service gave that the list does not hold stays as it is until a title is picked.
    const QString inEffect = type_.value_or(QStringLiteral("reference"));
    if (std::none_of(kinds.begin(), kinds.end(), [&](const QLPicker::Choice& choice) { return choice.value == inEffect; }))
        kinds.prepend({inEffect, inEffect});
    auto* kindPicker = new QLPicker(QStringLiteral("Kind"), kinds, inEffect, page);
    kindPicker->setObjectName(QStringLiteral("note.editor.kindRow"));
    kindPicker->setMinimumHeight(52);
    QPalette kindTitle = kindPicker->titleLabel()->palette();
    kindTitle.setColor(QPalette::WindowText, Color::secondary());
    kindPicker->titleLabel()->setPalette(kindTitle);
    new AppearanceWatch(kindPicker->titleLabel(), [title = kindPicker->titleLabel()] {
        QPalette colors = title->palette();
        colors.setColor(QPalette::WindowText, Color::secondary());
        title->setPalette(colors);
    });
    // The chosen kind in the page's ink, as the notes screens tint their pickers.
    kindPicker->setTint([] { return Color::ink(); });
    kind_ = kindPicker->control();
    kind_->setObjectName(QStringLiteral("note.editor.kind"));
    column->addWidget(kindPicker);

    text_ = new QPlainTextEdit(original_, page);
    text_->setObjectName(QStringLiteral("note.editor.text"));
    text_->setPlaceholderText(QStringLiteral("What should your bots know?"));
    // Named by its question, which the placeholder stops saying once there is text.
    text_->setAccessibleName(QStringLiteral("What should your bots know?"));
    text_->setFrameShape(QFrame::NoFrame);
    // It grows downwards with its text from 6 lines to 24, and scrolls beyond.
    GrowingField::attach(text_, 6, 24, 0);
    column->addSpacing(12);
    column->addWidget(text_);
    column->addSpacing(12);

    // 8 above the words, in a box that goes with them.
    problemBox_ = new QWidget(page);
    auto* problemLines = new QVBoxLayout(problemBox_);
    problemLines->setContentsMargins(0, 8, 0, 0);
    problemLine_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, problemBox_);
    problemLine_->setObjectName(QStringLiteral("note.editor.problem"));
    problemLines->addWidget(problemLine_);
    problemBox_->hide();
    column->addWidget(problemBox_);
    column->addStretch(1);
    outer->addWidget(scroll, 1);

    connect(name_, &QLineEdit::textChanged, this, &NoteEditor::refresh);
    connect(text_, &QPlainTextEdit::textChanged, this, &NoteEditor::refresh);
    connect(kind_, &QComboBox::currentIndexChanged, this, [this] { type_ = kind_->currentData().toString(); });
    connect(cancelButton_, &QAbstractButton::clicked, this, &NoteEditor::cancel);
    connect(saveButton_, &QAbstractButton::clicked, this, &NoteEditor::save);
    // Ctrl+S saves when Save is offered; the text keeps the keyboard for a note that has a name.
    auto* saveKey = new QShortcut(QKeySequence::Save, this, [this] {
        if (saveButton_->isEnabled()) save();
    }, Qt::WidgetWithChildrenShortcut);
    Q_UNUSED(saveKey);
    setFocusProxy(fact_ ? static_cast<QWidget*>(text_) : static_cast<QWidget*>(name_));
}

void NoteEditor::refresh() {
    saveButton_->setEnabled(canSave());
    const bool dirty = hasChanges();
    if (dirty != dirty_) {
        dirty_ = dirty;
        Q_EMIT dirtyChanged(dirty);
    }
}

void NoteEditor::setProblem(std::optional<QString> problem) {
    problem_ = std::move(problem);
    problemLine_->setText(problem_.value_or(QString()));
    problemBox_->setVisible(problem_.has_value());
}

void NoteEditor::cancel() {
    if (!hasChanges()) {
        Q_EMIT closeRequested();
        return;
    }
    if (asking_) return;
    auto* box = new QLConfirmSheet(QStringLiteral("Discard what you wrote?"), QString(), this);
    box->setObjectName(QStringLiteral("unsavedTextGuard.dialog"));
    QLButton* keep = box->addButton(QStringLiteral("Keep editing"), QLConfirmSheet::Role::cancel);
    keep->setObjectName(QStringLiteral("unsavedTextGuard.keepEditing"));
    QLButton* discard = box->addButton(QStringLiteral("Discard"), QLConfirmSheet::Role::destructive);
    discard->setObjectName(QStringLiteral("unsavedTextGuard.discard"));
    box->setDefaultButton(keep);
    connect(discard, &QAbstractButton::clicked, this, [this] { Q_EMIT closeRequested(); });
    asking_ = box;
    QLSheetCard::present(*box, this);
}

void NoteEditor::save() {
    working_ = true;
    refresh();
    const std::optional<QString> slug = fact_ ? std::optional<QString>(fact_->slug) : std::nullopt;
    const std::optional<QString> name = fact_ ? rawName_ : std::optional<QString>(name_->text());
    const QJsonObject body = requestBody(slug, name, type_, text_->toPlainText());
    // Started, not awaited; it outlives the editor so that a save that lands still reaches the opener.
    [](QPointer<NoteEditor> self, API api, QJsonObject body, std::function<void()> saved) -> QCoro::Task<> {
        std::optional<QString> problem;
        try {
            co_await api.request<JSONValue>(QStringLiteral("POST"), QStringLiteral("/api/world/brain"), QJsonValue(body), 20);
        } catch (const Failure& failure) {
            problem = failure.text().isEmpty() ? QStringLiteral("The note was not saved. Try again.") : failure.text();
        } catch (...) {
            problem = QStringLiteral("The note was not saved. Try again.");
        }
        if (!problem && saved) saved();
        if (!self) co_return;
        if (problem) self->setProblem(problem);
        self->working_ = false;
        self->refresh();
        if (!problem) Q_EMIT self->closeRequested();
    }(this, account_.api(), body, saved_);
}

#include "moc_NoteEditor.cpp"
