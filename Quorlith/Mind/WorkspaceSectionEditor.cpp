/*
 * Edits one section's text in a modal sheet and saves it with a coroutine that can outlast the
 * sheet. render() is the one place that brings the guard, the Save button, the message line and
 * the count in step with the text and the fields; it runs on every edit and whenever a save starts
 * or ends with the sheet still open. The section handed in stays as it was and serves as the
 * baseline for deciding whether the text has changed.
 */
#include "Quorlith/Mind/WorkspaceSectionEditor.h"

#include "Quorlith/Design/FormSheetBar.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/UnsavedTextGuard.h"
#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

WorkspaceSectionEditor::WorkspaceSectionEditor(API api, WorkspaceDoc::Section section, std::function<QCoro::Task<>()> saved,
                                               QWidget* parent)
    : QDialog(parent), api_(std::move(api)), section_(std::move(section)), saved_(std::move(saved)) {
    setObjectName(QStringLiteral("workspace.editor"));
    setWindowTitle(WorkspaceDoc::sectionTitle(section_.key));
    setWindowModality(Qt::WindowModal);
    resize(560, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(8);

    // The title and its buttons on one line: Cancel asks before typed words are lost.
    const FormSheetBar top = makeFormSheetBar(*this, QStringLiteral("Save"), SymbolName("checkmark"), [this] { cancel(); });
    cancel_ = top.cancel;
    cancel_->setObjectName(QStringLiteral("workspace.editor.cancel"));
    save_ = top.action;
    save_->setObjectName(QStringLiteral("workspace.editor.save"));
    connect(save_, &QAbstractButton::clicked, this, [this]() { save(); });
    layout->addWidget(top.bar);

    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName(QStringLiteral("workspace.editor.text"));
    editor_->setFont(QLFont::body());
    // Named as the sheet is; Tab leaves the text for Save and Cancel instead of typing a tab.
    editor_->setAccessibleName(windowTitle());
    editor_->setTabChangesFocus(true);
    editor_->setFrameShape(QFrame::NoFrame);
    // The text stands on the sheet itself, without a box of its own.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setPlainText(section_.textOrEmpty());
    auto* editorBox = new QHBoxLayout;
    editorBox->setContentsMargins(20, 0, 20, 0);
    editorBox->addWidget(editor_);
    layout->addLayout(editorBox, 1);

    wordsLine_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, this);
    wordsLine_->setObjectName(QStringLiteral("workspace.editor.words"));
    wordsLine_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(wordsLine_);
    const QFont digits = QLFont::monospacedDigits(QLFont::footnote());
    count_ = new QLText(QString(), digits, QLText::Tone::secondary, 1, this);
    count_->setObjectName(QStringLiteral("workspace.editor.count"));
    count_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(count_);

    QPointer<WorkspaceSectionEditor> self(this);
    // Discarding marks the text as unchanged before closing; otherwise the guard would meet the
    // close with the same question again.
    guard_ = new UnsavedTextGuard(this, [self]() {
        if (!self) return;
        self->guard_->setDirty(false);
        self->close();
    });
    // Connected only after the text is filled in and the guard exists, because render() uses the
    // guard, the buttons and both lines below the text.
    connect(editor_, &QPlainTextEdit::textChanged, this, &WorkspaceSectionEditor::render);
    render();
}

// The guard filters the sheet's events: it goes first, so it never sees a half-destroyed sheet.
WorkspaceSectionEditor::~WorkspaceSectionEditor() { delete guard_; }

QString WorkspaceSectionEditor::text() const { return editor_->toPlainText(); }

// Compares with the section as it was opened, so typing a word and removing it again leaves
// nothing to discard. A save held for approval does not move this baseline, so the text still
// counts as changed.
bool WorkspaceSectionEditor::dirty() const { return text() != section_.textOrEmpty(); }

// Counts graphemes, so an emoji built from several code points counts as one. With a limit of
// 2,000 and 1,204 typed, an English locale reads "1,204 of 2,000". The limit is only shown here:
// going over it does not stop typing or disable Save.
QString WorkspaceSectionEditor::countLine() const {
    if (!section_.max) return {};
    return LocaleText::grouped(qint64(graphemeCount(text()))) + QStringLiteral(" of ") + LocaleText::grouped(*section_.max);
}

// The message from the last save stays while the user types on, since an edit does not clear
// `words_`; only the outcome of another save replaces it.
void WorkspaceSectionEditor::render() {
    guard_->setDirty(dirty());
    save_->setEnabled(!saving_);
    wordsLine_->setText(words_.value_or(QString()));
    wordsLine_->setVisible(words_.has_value());
    count_->setText(countLine());
    count_->setVisible(section_.max.has_value());
}

void WorkspaceSectionEditor::cancel() {
    if (dirty()) guard_->setAsking(true);
    else close();
}

QCoro::Task<> WorkspaceSectionEditor::save() {
    // A second call while one is running returns at once, so a section is never sent twice in
    // parallel by the same sheet.
    if (saving_) co_return;
    QPointer<WorkspaceSectionEditor> self(this);
    saving_ = true;
    render();
    // Copied into the coroutine's frame, so the request does not depend on a member of a sheet
    // that may be destroyed while it waits.
    API api = api_;
    const QJsonObject body{{QStringLiteral("key"), section_.key}, {QStringLiteral("text"), text()}};
    std::optional<WorkspaceSaveAnswer> answer;
    QString failure;
    try {
        answer = co_await api.request<WorkspaceSaveAnswer>(QStringLiteral("PUT"), QStringLiteral("/api/world/docs/workspace"),
                                                           QJsonValue(body), 20);
    } catch (const Failure& error) {
        // Any other exception leaves `failure` empty, and the general words are shown instead.
        failure = error.text();
    } catch (...) {
    }
    // The sheet may have gone during the wait, so no member may be touched before this check. The
    // same holds after the second wait below.
    if (!self) co_return;
    if (!answer) {
        words_ = failure.isEmpty() ? couldNotSave : failure;
    } else if (answer->approvalId) {
        // Held for the owner's approval: the sheet stays, the page keeps the old text.
        words_ = answer->words.value_or(sentForApproval);
    } else {
        // Took effect: the page reads the document again, then the sheet closes.
        std::function<QCoro::Task<>()> saved = saved_;
        // The local copy keeps the function and whatever it captured alive while its task is
        // suspended, even if the sheet and its own copy are destroyed.
        if (saved) co_await saved();
        if (!self) co_return;
        saving_ = false;
        // Cleared before close(), because the text still differs from the section it was opened
        // with and the guard would ask about words that are already saved.
        guard_->setDirty(false);
        close();
        Q_EMIT saveEnded();
        co_return;
    }
    saving_ = false;
    render();
    Q_EMIT saveEnded();
}

#include "moc_WorkspaceSectionEditor.cpp"
