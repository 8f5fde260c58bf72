/*
 * Edits one spirit text in a modal sheet and sends it to the service. Each edit runs `render`,
 * which derives the unsaved mark, the Save button, the footer and the error line from the current
 * text and members. Saving is a coroutine that may outlive the sheet: it works on its own copies
 * while it waits, hands a successful answer to `saved_`, and touches the sheet again only if it
 * still exists. Leaving goes through the guard, which holds the sheet while it is marked dirty.
 */
#include "Quorlith/Views/EditSpiritSheet.h"

#include "Quorlith/Design/FormSheetBar.h"
#include "Quorlith/Design/GrowingField.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/UnsavedTextGuard.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

EditSpiritSheet::EditSpiritSheet(API api, QString botName, QLSpirit spirit, std::function<void(const QLSpirit&)> saved,
                                 QWidget* parent)
    : QDialog(parent), api_(std::move(api)), botName_(std::move(botName)), spirit_(std::move(spirit)), saved_(std::move(saved)) {
    setObjectName(QStringLiteral("spirit.editor"));
    setWindowTitle(QStringLiteral("Edit Spirit"));
    setWindowModality(Qt::WindowModal);
    resize(520, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(8);
    // The title and its buttons on one line: Cancel asks before typed words are lost.
    const FormSheetBar top = makeFormSheetBar(*this, QStringLiteral("Save"), SymbolName("checkmark"), [this] { cancel(); });
    cancel_ = top.cancel;
    cancel_->setObjectName(QStringLiteral("spirit.editor.cancel"));
    save_ = top.action;
    save_->setObjectName(QStringLiteral("spirit.editor.save"));
    // The returned task can be dropped: a QCoro task starts at once and runs to its end without
    // being held.
    connect(save_, &QAbstractButton::clicked, this, [this]() { save(); });
    layout->addWidget(top.bar);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 0, 20, 0);
    body->setSpacing(8);
    layout->addLayout(body);

    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName(QStringLiteral("spirit.editor.text"));
    editor_->setFont(QLFont::body());
    editor_->setPlaceholderText(placeholder);
    // Named as the sheet is; Tab leaves the text for Save and Cancel instead of typing a tab.
    editor_->setAccessibleName(windowTitle());
    editor_->setTabChangesFocus(true);
    editor_->setPlainText(spirit_.text);
    // It grows with its text from 6 lines to 16; beyond that it scrolls.
    GrowingField::attach(editor_, 6, 16, 0);
    body->addWidget(editor_);
    footer_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, this);
    footer_->setObjectName(QStringLiteral("spirit.editor.footer"));
    body->addWidget(footer_);
    errorLine_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0, this);
    errorLine_->setObjectName(QStringLiteral("spirit.editor.error"));
    body->addWidget(errorLine_);
    layout->addStretch(1);

    QPointer<EditSpiritSheet> self(this);
    guard_ = new UnsavedTextGuard(this, [self]() {
        if (!self) return;
        // The mark is cleared before closing, or the guard would object to the very words just
        // given up.
        self->guard_->setDirty(false);
        self->close();
    });
    // Connected only after the starting text is set and the guard exists, because `render` uses
    // the guard and all the widgets above; the direct call then fills in the first state.
    connect(editor_, &QPlainTextEdit::textChanged, this, &EditSpiritSheet::render);
    render();
}

// The guard filters the sheet's events: it goes first, so it never sees a half-destroyed sheet.
EditSpiritSheet::~EditSpiritSheet() { delete guard_; }

QString EditSpiritSheet::text() const { return editor_->toPlainText(); }

// Compared with the text the sheet opened with, so typing a word and removing it again leaves
// nothing unsaved.
bool EditSpiritSheet::dirty() const { return text() != spirit_.text; }

// Counts characters as a reader sees them: an "e" followed by a combining accent is two QString
// units but counts as one.
qsizetype EditSpiritSheet::count() const { return graphemeCount(text()); }

// Exactly the maximum is still allowed: with 100, a text of 100 can be saved and one of 101
// cannot.
bool EditSpiritSheet::overLimit() const { return count() > spirit_.max; }

QString EditSpiritSheet::footer() const {
    // Plain integers, no grouping.
    return botName_ + QStringLiteral(" reads this before every answer. It never overrides an approval. ") +
           QString::number(count()) + QStringLiteral(" of ") + QString::number(spirit_.max) + QStringLiteral(" characters.");
}

void EditSpiritSheet::render() {
    guard_->setDirty(dirty());
    save_->setEnabled(!saving_ && !overLimit());
    footer_->setText(footer());
    errorLine_->setVisible(error_.has_value());
    errorLine_->setText(error_.value_or(QString()));
}

void EditSpiritSheet::cancel() {
    if (dirty()) guard_->setAsking(true);
    else close();
}

QCoro::Task<> EditSpiritSheet::save() {
    if (saving_ || overLimit()) co_return;
    // The save keeps its own copies, so it ends (and reports to `saved`) after the sheet has gone.
    QPointer<EditSpiritSheet> self(this);
    std::function<void(const QLSpirit&)> saved = saved_;
    API api = api_;
    saving_ = true;
    render();
    // Built before the wait, so the request carries the text as it was when Save was pressed.
    const QJsonObject body{{QStringLiteral("agentId"), spirit_.agentId}, {QStringLiteral("text"), text()}};
    std::optional<QLSpirit> answer;
    QString failure;
    try {
        answer = co_await api.request<QLSpirit>(QStringLiteral("PUT"), QStringLiteral("/api/world/spirit"), QJsonValue(body), 20);
    } catch (const Failure& error) {
        // A `Failure` brings its own words; any other exception gets a fixed sentence, so
        // `failure` is filled whenever `answer` is empty.
        failure = error.text();
    } catch (...) {
        failure = QStringLiteral("That did not save. Try again.");
    }
    // Called before the sheet is checked, so the owner learns of the new spirit even after the
    // sheet has closed. The check follows because this call may itself destroy the sheet.
    if (answer && saved) saved(*answer);
    if (!self) co_return;
    if (answer) {
        // `spirit_` still holds the old text, so the sheet counts as dirty even after a successful
        // save; without this the guard would hold the close.
        self->guard_->setDirty(false);
        self->close();
    } else {
        self->error_ = failure;
    }
    self->saving_ = false;
    self->render();
    // Emitted last: a receiver may delete the sheet, and nothing touches it afterwards.
    Q_EMIT self->saveEnded(answer.has_value());
}

#include "moc_EditSpiritSheet.cpp"
