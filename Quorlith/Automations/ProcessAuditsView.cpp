/*
 * Shows process audits as a list, starts new ones from a sheet, and walks through one audit's
 * questions until its checklist appears. The list page fetches the audits and pushes a
 * ProcessAuditView with a copy of the record when a row is clicked; StartAuditSheet posts a name
 * and hands the created audit back through a callback. In the audit page each step is posted, and
 * the audit in the reply replaces the held one. Both pages draw from their stored state in
 * rebuild, so state is changed first and rebuild called after. The requests run as coroutines that
 * hold their widget through a QPointer and check it after the wait, since the widget may be gone
 * by then.
 */
#include "Quorlith/Automations/ProcessAuditsView.h"

#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Automations/ToolPagePieces.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FormSheetBar.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/UnsavedTextGuard.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Shared by the three requests below: loading the list, starting an audit and sending a step.
constexpr double timeout = 20;

// Spaces and tabs only: a line break is not blank for Start and Next.
bool blankOfSpaces(const QString& text) {
    // Empty text passes the loop untouched and counts as blank. A space and a tab give true, while
    // a single line break gives false.
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return false;
    return true;
}

// A Failure supplies its own text; any other exception falls back to what(), read as UTF-8. The
// cast is on a pointer, so a mismatch gives null instead of throwing.
QString describe(const std::exception& failure) {
    if (const auto* known = dynamic_cast<const Failure*>(&failure)) return known->text();
    return QString::fromUtf8(failure.what());
}

// The accessible name is set once, from the first words. Code that later changes the text must set
// the name again, as the rebuild methods do for the lines made here.
QLText* text(const QString& words, const QFont& font, QLText::Tone tone, QWidget* parent) {
    auto* label = new QLText(words, font, tone, 0, parent);
    label->setAccessibleName(words);
    return label;
}

// An audit: its process over how far it got; opens the audit's page.
class AuditRow final : public ButtonRow {
public:
    // Leaves process_ and meta_ null; make fills them in, so rows have to be created through make
    // before setAudit is called.
    explicit AuditRow(QWidget* content) : ButtonRow(content) {}
    // The content is built first because the base class takes it in its constructor; the two
    // labels are handed to the row afterwards.
    static AuditRow* make() {
        auto* content = new QWidget;
        auto* lines = new QVBoxLayout(content);
        lines->setContentsMargins(0, 8, 0, 8);
        lines->setSpacing(2);
        auto* process = new QLText(QString(), QLFont::body(QFont::Medium), QLText::Tone::primary, 2, content);
        auto* meta = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 1, content);
        lines->addWidget(process);
        lines->addWidget(meta);
        auto* row = new AuditRow(content);
        row->process_ = process;
        row->meta_ = meta;
        return row;
    }
    // Serves new and reused rows alike. The place counts from 0 and goes into the object name, so
    // it must be set again when a new audit at the top moves the others down: the row that was
    // audits.row.0 becomes audits.row.1.
    void setAudit(const QLAudit& audit, qsizetype place) {
        audit_ = audit;
        process_->setText(audit.process);
        meta_->setText(ProcessAuditsView::rowMeta(audit));
        button()->setObjectName(QStringLiteral("audits.row.") + QString::number(place));
        button()->setAccessibleName(audit.process);
        button()->setAccessibleDescription(meta_->text());
    }
    [[nodiscard]] const QLAudit& audit() const { return audit_; }

private:
    // A full copy, so that a click opens the record the row shows now and not the one it was
    // created with.
    QLAudit audit_;
    QLText* process_ = nullptr;
    QLText* meta_ = nullptr;
};

// A checklist section: its title over its items, each with an empty box.
QWidget* checklistSection(const QLChecklistSection& section, qsizetype place) {
    // The box is made without a parent and returned to the caller, which passes it on to the keyed
    // rows.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(6);
    auto* header = new QLSectionHeader(section.title, std::nullopt, {}, box);
    header->setObjectName(QStringLiteral("audit.checklist.") + QString::number(place));
    column->addWidget(header);
    for (const QString& item : section.items) {
        auto* line = new QWidget(box);
        auto* itemRow = new QHBoxLayout(line);
        itemRow->setContentsMargins(0, 4, 0, 4);
        itemRow->setSpacing(10);
        // The square is a drawn glyph with no click handler, so items cannot be ticked here.
        auto* mark = new QLGlyph(SymbolName("square"), 13, false, line);
        mark->setColor(Color::secondary());
        itemRow->addWidget(mark, 0, Qt::AlignTop);
        itemRow->addWidget(new QLText(item, QLFont::body(), QLText::Tone::primary, 0, line), 1);
        line->setAccessibleName(item);
        column->addWidget(line);
    }
    return box;
}

// One answer so far: the question over the answer, or "Skipped".
class AnswerRow final : public QWidget {
public:
    AnswerRow() {
        auto* lines = new QVBoxLayout(this);
        lines->setContentsMargins(0, 4, 0, 4);
        lines->setSpacing(2);
        question_ = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 0, this);
        answer_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, this);
        lines->addWidget(question_);
        lines->addWidget(answer_);
    }
    // A missing answer reads "Skipped" in the secondary tone. An answer that is present but empty
    // stays an empty line in the primary tone, because the test is whether a value exists, not
    // whether it has text.
    void setAnswer(const QLAuditAnswer& answer) {
        question_->setText(answer.question);
        question_->setAccessibleName(answer.question);
        const QString said = answer.answer.value_or(QStringLiteral("Skipped"));
        answer_->setText(said);
        answer_->setAccessibleName(said);
        answer_->setTone(answer.answer ? QLText::Tone::primary : QLText::Tone::secondary);
    }

private:
    QLText* question_;
    QLText* answer_;
};

}  // namespace

// Sets up the list as the root of a navigation stack; the audit pages are pushed on top of it. The
// list is not fetched here but on the first show.
ProcessAuditsView::ProcessAuditsView(API api, QWidget* parent) : QWidget(parent), api_(std::move(api)) {
    setObjectName(QStringLiteral("audits.page"));
    setWindowTitle(QStringLiteral("Processes"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* root = new QWidget;
    root->setWindowTitle(QStringLiteral("Processes"));
    stack_ = new NavStack(root, this);
    outer->addWidget(stack_);
    // Tells the stack how to make a page for a pushed QLAudit, which is what open relies on. Each
    // push builds a new page with its own copy of the audit.
    stack_->addDestination<QLAudit>([this](const QLAudit& audit) -> QWidget* { return new ProcessAuditView(api_, audit); });

    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(root);
    rootLayout->addWidget(body, 1);
    QVBoxLayout* column = ToolPagePieces::scrollingColumn(body, 12, QStringLiteral("Processes"));
    column->setSpacing(6);
    QWidget* holder = column->parentWidget();
    auto* heading = new QLText(QStringLiteral("Processes"), QLFont::headline(), QLText::Tone::primary, 1, holder);
    heading->setProperty(NavStack::pageHeadingProperty, true);
    column->addWidget(heading);
    column->addSpacing(8);
    auto* mapContent = new QWidget;
    auto* mapLine = new QHBoxLayout(mapContent);
    mapLine->setContentsMargins(0, 10, 0, 10);
    mapLine->setSpacing(8);
    mapLine->addWidget(new QLGlyph(SymbolName("list.bullet.clipboard"), 15, false, mapContent));
    mapLine->addWidget(new QLText(QStringLiteral("Map a process"), QLFont::body(), QLText::Tone::primary, 1, mapContent), 1);
    auto* map = new QLRowButton(mapContent, holder);
    map->setObjectName(QStringLiteral("audits.map"));
    map->setAccessibleName(QStringLiteral("Map a process"));
    connect(map, &QAbstractButton::clicked, this, &ProcessAuditsView::startNew);
    column->addWidget(map);
    column->addWidget(text(QStringLiteral("Before anything is automated, answer a few questions about how it works today. The checklist "
                                          "uses only your words."),
                           QLFont::footnote(), QLText::Tone::secondary, holder));
    column->addSpacing(24);
    rowsHeader_ = new QLSectionHeader(QStringLiteral("Your processes"), std::nullopt, {}, holder);
    column->addWidget(rowsHeader_);
    rows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 0}, holder);
    column->addWidget(rows_);
    errorLine_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, holder);
    errorLine_->setObjectName(QStringLiteral("audits.error"));
    column->addWidget(errorLine_);
    column->addStretch(1);
    spinner_ = new QLSpinner(root);
    rootLayout->addWidget(spinner_, 0, Qt::AlignCenter);

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), root);
    // F5 reloads while the focus is in the root page or one of its children, and not from
    // elsewhere in the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &ProcessAuditsView::load);
    // Puts the spinner, the header and the error line in their starting state before any data has
    // arrived.
    rebuild();
}

// The state "done" wins over the counts. Otherwise asked 3 and total 8 give "3 of 8 answered".
QString ProcessAuditsView::rowMeta(const QLAudit& audit) {
    if (audit.state == QLatin1String("done")) return QStringLiteral("Checklist ready");
    return QString::number(audit.asked) + QStringLiteral(" of ") + QString::number(audit.total) + QStringLiteral(" answered");
}

// Show events come again whenever the page is hidden and shown, so the flag limits the automatic
// load to the first. Later reloads come from F5.
void ProcessAuditsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    load();
}

// Each call takes a new generation number. If F5 is pressed while load 1 is waiting, load 2 starts
// as well and the reply to load 1 is dropped, whichever arrives first.
void ProcessAuditsView::load() {
    // The lambda captures nothing and takes all it needs as parameters. The closure is destroyed
    // at the end of this statement, while the parameters are copied into the coroutine and last
    // through the wait.
    [](QPointer<ProcessAuditsView> self, API api, int generation) -> QCoro::Task<> {
        std::optional<QLAuditList> answer;
        std::optional<QString> error;
        try {
            answer = co_await api.get<QLAuditList>(QStringLiteral("/api/world/process-audits"), timeout);
        } catch (const std::exception& failure) {
            error = describe(failure);
        }
        // The pointer is tested first, because reading generation_ through a destroyed page would
        // be invalid.
        if (!self || generation != self->generation_) co_return;
        if (answer) {
            self->audits_ = answer->audits;
            self->error_.reset();
        } else {
            // A failed load keeps the audits already listed and adds the error line beneath them.
            self->error_ = error;
        }
        // Set after a failure as well, so that the spinner stops in both cases.
        self->loaded_ = true;
        self->rebuild();
    }(this, api_, ++generation_);
}

// While sheet_ is set, another click does nothing, so a second sheet cannot be opened over the
// first. The sheet is a child of the window and not of this page, which is why the callback holds
// the page through a QPointer and returns if it is gone.
void ProcessAuditsView::startNew() {
    if (sheet_) return;
    QPointer<ProcessAuditsView> self(this);
    auto* sheet = new StartAuditSheet(api_, [self](const QLAudit& audit) {
        if (!self) return;
        // The new audit appears at the top at once, without another request for the list.
        self->audits_.prepend(audit);
        self->rebuild();
    }, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet_ = sheet;
    QLSheetCard::present(*sheet);
}

void ProcessAuditsView::open(const QLAudit& audit) { stack_->push(audit); }

// Draws the whole list page from loaded_, audits_ and error_. The rows are matched by audit id, so
// an audit that stays in the list can keep its row.
void ProcessAuditsView::rebuild() {
    spinner_->setVisible(!loaded_);
    rowsHeader_->setVisible(!audits_.isEmpty());
    QStringList keys;
    for (const QLAudit& audit : std::as_const(audits_)) keys << audit.id;
    const QList<QLAudit>& audits = audits_;
    rows_->sync(
        keys,
        [this, &audits](qsizetype i) -> QWidget* {
            AuditRow* row = AuditRow::make();
            row->setAudit(audits[i], i);
            // The handler reads the audit from the row at the moment of the click, so it follows
            // later setAudit calls. Capturing the audit or its index here would go stale after a
            // reload.
            connect(row->button(), &QAbstractButton::clicked, this, [this, row] { open(row->audit()); });
            return row;
        },
        [&audits](QWidget* row, qsizetype i) { static_cast<AuditRow*>(row)->setAudit(audits[i], i); });
    errorLine_->setText(error_.value_or(QString()));
    errorLine_->setAccessibleName(errorLine_->text());
    errorLine_->setVisible(error_.has_value());
}

// The callback made runs once an audit has been created on the server; cancelling or a failed
// request does not call it.
StartAuditSheet::StartAuditSheet(API api, std::function<void(const QLAudit&)> made, QWidget* parent)
    : QDialog(parent), api_(std::move(api)), made_(std::move(made)) {
    setObjectName(QStringLiteral("audits.sheet"));
    setWindowTitle(QStringLiteral("Which process?"));
    setAccessibleName(QStringLiteral("Which process?"));
    setWindowModality(Qt::WindowModal);
    resize(480, 260);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const FormSheetBar bar = makeFormSheetBar(*this, QStringLiteral("Start"), SymbolName("checkmark"), [this] { cancel(); });
    bar.cancel->setObjectName(QStringLiteral("audits.sheet.cancel"));
    startButton_ = bar.action;
    startButton_->setObjectName(QStringLiteral("audits.sheet.start"));
    connect(startButton_, &QAbstractButton::clicked, this, &StartAuditSheet::start);
    outer->addWidget(bar.bar);

    auto* form = new QLForm(this);
    form->setAccessibleName(QStringLiteral("Which process?"));
    auto* fieldHolder = new QWidget;
    auto* fieldLines = new QVBoxLayout(fieldHolder);
    fieldLines->setContentsMargins(0, 0, 0, 0);
    name_ = new QLineEdit(fieldHolder);
    name_->setObjectName(QStringLiteral("audits.sheet.name"));
    name_->setAccessibleName(QStringLiteral("Process"));
    name_->setPlaceholderText(QStringLiteral("For example, new client onboarding"));
    name_->setFrame(false);
    fieldLines->addWidget(name_);
    error_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, fieldHolder);
    error_->setObjectName(QStringLiteral("audits.sheet.error"));
    // Stays hidden until the first failed request fills it.
    error_->hide();
    fieldLines->addWidget(error_);
    form->addSection(std::nullopt, {fieldHolder});
    outer->addWidget(form, 1);

    // The guard closes through QDialog::reject directly. Going through cancel would find the text
    // still there and ask again.
    guard_ = new UnsavedTextGuard(this, [this] { QDialog::reject(); });
    connect(name_, &QLineEdit::textChanged, this, &StartAuditSheet::refresh);
    // The field has no submit action of its own: the audit starts from the bar's Start.
    refresh();
    name_->setFocus();
}

// Runs on each edit and whenever sending_ changes. Start is closed during a request, but the text
// still counts as unsaved then, because the request may fail.
void StartAuditSheet::refresh() {
    startButton_->setEnabled(!sending_ && !blankOfSpaces(name_->text()));
    guard_->setDirty(!name_->text().trimmed().isEmpty());
}

// With text in the field the sheet stays open and the guard asks first; a name of spaces alone is
// trimmed to nothing and closes at once.
void StartAuditSheet::cancel() {
    if (!name_->text().trimmed().isEmpty()) {
        guard_->setAsking(true);
        return;
    }
    QDialog::reject();
}

void StartAuditSheet::start() {
    if (sending_ || blankOfSpaces(name_->text())) return;
    // Set before refresh so that Start is disabled while the request is out; the check above then
    // also stops a second call.
    sending_ = true;
    refresh();
    QJsonObject body;
    // The name goes out as typed, without trimming.
    body.insert(QStringLiteral("process"), name_->text());
    [](QPointer<StartAuditSheet> self, API api, QJsonObject body) -> QCoro::Task<> {
        std::optional<QLAudit> audit;
        std::optional<QString> error;
        try {
            audit = co_await api.request<QLAudit>(QStringLiteral("POST"), QStringLiteral("/api/world/process-audits"), QJsonValue(body), timeout);
        } catch (const std::exception& failure) {
            error = describe(failure);
        }
        if (!self) co_return;
        // Cleared on success and failure alike; on failure the refresh below then opens Start
        // again for another try.
        self->sending_ = false;
        if (audit) {
            // The list gets the audit before the sheet closes. The text then stops counting as
            // unsaved, so that accepting the dialog does not meet a guard that is still dirty.
            if (self->made_) self->made_(*audit);
            self->guard_->setDirty(false);
            self->accept();
            co_return;
        }
        self->error_->setText(error.value_or(QString()));
        self->error_->setAccessibleName(self->error_->text());
        self->error_->show();
        self->refresh();
    }(this, api_, body);
}

// Creates the question block, the checklist and the answers once, whatever state the audit is in.
// The rebuild at the end decides what shows, so a finished audit opens straight on its checklist.
ProcessAuditView::ProcessAuditView(API api, QLAudit audit, QWidget* parent) : QWidget(parent), api_(std::move(api)), audit_(std::move(audit)) {
    setObjectName(QStringLiteral("audit.page"));
    setWindowTitle(audit_.process);
    QVBoxLayout* column = ToolPagePieces::scrollingColumn(this, 12, audit_.process);
    column->setSpacing(6);
    QWidget* holder = column->parentWidget();

    questionBlock_ = new QWidget(holder);
    auto* block = new QVBoxLayout(questionBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(6);
    auto* header = new QLSectionHeader(QString(), std::nullopt, {}, questionBlock_);
    header->setObjectName(QStringLiteral("audit.questionHeader"));
    block->addWidget(header);
    headerTitle_ = header->titleLabel();
    question_ = text(QString(), QLFont::title3(QFont::DemiBold), QLText::Tone::primary, questionBlock_);
    question_->setObjectName(QStringLiteral("audit.question"));
    block->addWidget(question_);
    hint_ = text(QString(), QLFont::subheadline(), QLText::Tone::secondary, questionBlock_);
    block->addWidget(hint_);
    answer_ = new QPlainTextEdit(questionBlock_);
    answer_->setObjectName(QStringLiteral("audit.answer"));
    answer_->setAccessibleName(QStringLiteral("Your answer"));
    answer_->setPlaceholderText(QStringLiteral("Your answer"));
    // Tab moves on to the buttons instead of typing a tab into the answer.
    answer_->setTabChangesFocus(true);
    const int lineHeight = QFontMetrics(answer_->font()).lineSpacing();
    // The field is held between 3 and 10 lines plus 16 for its edges: with a line spacing of 20
    // that is 76 to 216.
    answer_->setMinimumHeight(lineHeight * 3 + 16);
    answer_->setMaximumHeight(lineHeight * 10 + 16);
    // This is connected before the buttons below exist, and refreshButtons uses them unchecked.
    // The answer's text must therefore not be changed in the constructor until nextButton_,
    // stepButtons_ and finishButton_ are set.
    connect(answer_, &QPlainTextEdit::textChanged, this, &ProcessAuditView::refreshButtons);
    // Ctrl+Return answers, as Next does (Return alone starts a new line of the answer).
    AutomationRows::onCtrlReturn(answer_, [this] {
        // The shortcut does not go through the button, so it tests by hand what would block a
        // click: a blank answer, or a step still being sent.
        if (nextButton_->isEnabled() && stepButtons_->isEnabled()) send(AuditStepPayload{answer_->toPlainText(), std::nullopt, std::nullopt});
    });
    block->addWidget(answer_);
    stepButtons_ = new QWidget(questionBlock_);
    auto* row = new QHBoxLayout(stepButtons_);
    row->setContentsMargins(0, 4, 0, 4);
    auto* skip = new QLOutlineCapsuleButton(QStringLiteral("Skip"), stepButtons_);
    skip->setObjectName(QStringLiteral("audit.skip"));
    skip->setAccessibleName(QStringLiteral("Skip"));
    // Skip, Next and Finish each fill one field of the payload and leave the other two empty.
    connect(skip, &QAbstractButton::clicked, this, [this] { send(AuditStepPayload{std::nullopt, true, std::nullopt}); });
    auto* next = new QLInkCapsuleButton(QStringLiteral("Next"), stepButtons_);
    next->setObjectName(QStringLiteral("audit.next"));
    next->setAccessibleName(QStringLiteral("Next"));
    connect(next, &QAbstractButton::clicked, this, [this] { send(AuditStepPayload{answer_->toPlainText(), std::nullopt, std::nullopt}); });
    row->addWidget(skip);
    row->addStretch(1);
    row->addWidget(next);
    block->addWidget(stepButtons_);
    nextButton_ = next;
    // Placed beside stepButtons_ and not inside it, since disabling that widget during a request
    // would disable Finish too.
    finishBox_ = new QWidget(questionBlock_);
    auto* finishLine = new QHBoxLayout(finishBox_);
    finishLine->setContentsMargins(0, 16, 0, 0);
    auto* finish = new QLTextButton(QStringLiteral("Finish with what I answered"), QLTextButtonStyle{false, QLFont::body()}, finishBox_);
    finish->setObjectName(QStringLiteral("audit.finish"));
    finish->setAccessibleName(finish->text());
    connect(finish, &QAbstractButton::clicked, this, [this] { send(AuditStepPayload{std::nullopt, std::nullopt, true}); });
    finishLine->addWidget(finish, 0, Qt::AlignLeft);
    finishLine->addStretch(1);
    block->addWidget(finishBox_);
    finishButton_ = finish;
    column->addWidget(questionBlock_);

    checklist_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, -1}, holder);
    column->addWidget(checklist_);
    checklistNote_ = new QWidget(holder);
    auto* noteLine = new QVBoxLayout(checklistNote_);
    noteLine->setContentsMargins(0, 12, 0, 0);
    noteLine->addWidget(text(QStringLiteral("To automate a step, ask your bot to make it a repeat job. It asks before it runs anything."),
                             QLFont::footnote(), QLText::Tone::secondary, checklistNote_));
    column->addWidget(checklistNote_);

    answersHeader_ = new QWidget(holder);
    auto* answersLine = new QVBoxLayout(answersHeader_);
    answersLine->setContentsMargins(0, 16, 0, 0);
    answersLine->addWidget(new QLSectionHeader(QStringLiteral("Your answers"), std::nullopt, {}, answersHeader_));
    column->addWidget(answersHeader_);
    answers_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 6, -1}, holder);
    column->addWidget(answers_);
    errorLine_ = text(QString(), QLFont::footnote(), QLText::Tone::red, holder);
    errorLine_->setObjectName(QStringLiteral("audit.error"));
    column->addWidget(errorLine_);
    column->addStretch(1);
    rebuild();
}

// The asked count covers the questions already behind, so the current one is one more: asked 3 of
// total 8 gives "Question 4 of 8".
QString ProcessAuditView::questionHeader(const QLAudit& audit) {
    return QStringLiteral("Question ") + QString::number(audit.asked + 1) + QStringLiteral(" of ") + QString::number(audit.total);
}

// Puts the cursor in the answer field on each show, but not when no question is left, as the field
// is hidden then.
void ProcessAuditView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (audit_.next) answer_->setFocus();
}

// Draws the page from audit_ and error_, and runs after each reply that is accepted, good or
// failed.
void ProcessAuditView::rebuild() {
    questionBlock_->setVisible(audit_.next.has_value());
    if (audit_.next) {
        // A new question starts with an empty answer; the same one keeps what is typed.
        const QString key = audit_.next->question + u'\n' + QString::number(audit_.asked);
        // The key joins the question with the asked count, so the same wording at a later step
        // still counts as new. After a failed step audit_ is unchanged, the key matches and the
        // typed text survives. On the first pass there is no earlier key and nothing to clear.
        if (shownQuestion_ && *shownQuestion_ != key) answer_->clear();
        shownQuestion_ = key;
        headerTitle_->setText(questionHeader(audit_));
        question_->setText(audit_.next->question);
        question_->setAccessibleName(audit_.next->question);
        hint_->setText(audit_.next->hint);
        hint_->setAccessibleName(audit_.next->hint);
        // Finishing early is offered once at least one question is behind, so not on the first.
        finishBox_->setVisible(audit_.asked >= 1);
    }
    const QList<QLChecklistSection> sections = audit_.checklist.value_or(QList<QLChecklistSection>{});
    QStringList sectionKeys;
    // The key holds a section's position, title and all its items, so changed content means a new
    // key and a new widget. That is why the update function passed below can be empty. The
    // position also keeps two identical sections apart.
    for (qsizetype i = 0; i < sections.size(); ++i)
        sectionKeys << QString::number(i) + u'\n' + sections[i].title + u'\n' + sections[i].items.join(u'\n');
    checklist_->sync(
        sectionKeys, [&sections](qsizetype i) { return checklistSection(sections[i], i); }, [](QWidget*, qsizetype) {});
    // The note follows the presence of a checklist, even one without sections.
    checklistNote_->setVisible(audit_.checklist.has_value());
    answersHeader_->setVisible(!audit_.answers.isEmpty());
    // Answers are matched by their own key and rewritten on update, so a changed answer can reuse
    // its row.
    answers_->setItems<AnswerRow>(
        audit_.answers, [](const QLAuditAnswer& answer) { return answer.key; },
        [](const QLAuditAnswer& answer) {
            auto* row = new AnswerRow;
            row->setAnswer(answer);
            return row;
        },
        [](AnswerRow* row, const QLAuditAnswer& answer) { row->setAnswer(answer); });
    errorLine_->setText(error_.value_or(QString()));
    errorLine_->setAccessibleName(errorLine_->text());
    errorLine_->setVisible(error_.has_value());
    refreshButtons();
}

// Two conditions sit on two widgets: a step under way disables the whole button row, while a blank
// answer disables Next alone. Skip thus stays open with an empty field.
void ProcessAuditView::refreshButtons() {
    stepButtons_->setEnabled(!sending_);
    nextButton_->setEnabled(!blankOfSpaces(answer_->toPlainText()));
    // Finishing stays open while a step is sent: the owner may end the audit at any time.
    finishButton_->setEnabled(true);
}

// Shared by Next, Skip, Finish and Ctrl+Return. The body is built from the payload before the
// wait, so later typing does not alter what is sent.
void ProcessAuditView::send(AuditStepPayload payload) {
    // A step sent while another is under way goes out too; only the answer to the newest is shown.
    sending_ = true;
    refreshButtons();
    // The id is encoded as one path segment, so a slash inside it does not split the path.
    const QString path = QStringLiteral("/api/world/process-audits/") + API::encodePathSegment(audit_.id);
    [](QPointer<ProcessAuditView> self, API api, QString path, QJsonObject body, int generation) -> QCoro::Task<> {
        std::optional<QLAudit> audit;
        std::optional<QString> error;
        try {
            audit = co_await api.request<QLAudit>(QStringLiteral("POST"), path, QJsonValue(body), timeout);
        } catch (const std::exception& failure) {
            error = describe(failure);
        }
        // If Next goes out as 1 and Finish as 2, the reply to 1 returns here without touching
        // sending_, and the step buttons stay disabled until the reply to 2 arrives.
        if (!self || generation != self->generation_) co_return;
        self->sending_ = false;
        if (audit) {
            // The reply is taken as the whole audit, with its next question, answers and
            // checklist, and nothing is merged with the old one.
            self->audit_ = *audit;
            self->error_.reset();
            self->rebuild();
            // Comes after rebuild, which has by then shown the block and cleared the field for a
            // new question.
            if (self->audit_.next) self->answer_->setFocus();
        } else {
            // The typed answer stays: only the error line is added.
            self->error_ = error;
            self->rebuild();
        }
    }(this, api_, path, payload.toJson(), ++generation_);
}
