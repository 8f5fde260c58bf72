/*
 * Builds the dialog that collects a new task and hands it to the task store. The constructor lays
 * out the fields and wires nearly every change to one redraw, which derives the guard's dirty
 * flag, the Add button, the due row, the footer and the error from the widgets and the saving
 * flag. Adding takes a snapshot of the fields and starts a coroutine that waits for the store,
 * then either shows the problem or closes the sheet. That coroutine can outlast the sheet, so it
 * checks a guarded pointer after the wait.
 */
#include "Quorlith/Inbox/NewTaskSheet.h"

#include "Quorlith/Design/GrowingField.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/UnsavedTextGuard.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "Quorlith/Wire/LocaleText.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>

namespace {

// Return or Enter in the title (without Shift) runs `act` instead of starting a new line.
class ReturnAdds final : public QObject {
public:
    ReturnAdds(QObject* parent, std::function<void()> act) : QObject(parent), act_(std::move(act)) {}

protected:
    // True swallows the key, so the editor never inserts a line break; false lets the event go on
    // to the editor as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & Qt::ShiftModifier)) return false;
        // The key is swallowed even when add() declines, as it does for a blank title or while a
        // save is running.
        act_();
        return true;
    }

private:
    std::function<void()> act_;
};

}  // namespace

namespace {

// Spaces and tabs only: a title of line breaks can be added.
bool blankTitle(const QString& text) {
    // Empty text never enters the loop and counts as blank; " \t" is blank too, while " \n" is
    // not.
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return false;
    return true;
}

}  // namespace

NewTaskSheet::NewTaskSheet(TaskStore& store, AppModel& model, QWidget* parent) : QDialog(parent), store_(store), model_(model) {
    setObjectName(QStringLiteral("newTask.sheet"));
    setWindowTitle(QStringLiteral("New task"));
    setMinimumSize(480, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 0);
    const QLButtonStyle quiet{QLButtonKind::tertiary, QLButtonSize::compact, false};
    cancel_ = new QLButton(QStringLiteral("Cancel"), quiet, this);
    cancel_->setSymbol(SymbolName("xmark"));
    cancel_->setObjectName(QStringLiteral("newTask.cancel"));
    bar->addWidget(cancel_);
    bar->addStretch(1);
    bar->addWidget(new QLText(windowTitle(), QLFont::headline(), QLText::Tone::primary, 1, this));
    bar->addStretch(1);
    add_ = new QLButton(QStringLiteral("Add"), quiet, this);
    add_->setSymbol(SymbolName("checkmark"));
    add_->setObjectName(QStringLiteral("newTask.add"));
    bar->addWidget(add_);
    layout->addLayout(bar);

    auto* form = new QLForm(this);
    // One line to start with, growing downwards as the text gets longer.
    title_ = new QPlainTextEdit(form);
    title_->setObjectName(QStringLiteral("newTask.title"));
    title_->setPlaceholderText(QStringLiteral("What needs doing"));
    title_->setAccessibleName(QStringLiteral("What needs doing"));
    title_->setFont(QLFont::title3());
    title_->setFrameShape(QFrame::NoFrame);
    title_->setTabChangesFocus(true);
    GrowingField::attach(title_, 1, 10, 8);
    // Return adds the task, as it always did here; Shift+Return starts a new line of the title.
    title_->installEventFilter(new ReturnAdds(this, [this] { add(); }));
    notes_ = new QPlainTextEdit(form);
    notes_->setObjectName(QStringLiteral("newTask.notes"));
    notes_->setPlaceholderText(QStringLiteral("Notes for the bot"));
    notes_->setAccessibleName(QStringLiteral("Notes for the bot"));
    notes_->setTabChangesFocus(true);
    // Three lines to start with, growing with what is typed up to eight.
    GrowingField::attach(notes_, 3, 8, 12);
    form->addSection(std::nullopt, {title_, notes_});

    // The empty id stands for "no bot": footer() and body() both test for it.
    QList<QLPicker::Choice> bots{{QStringLiteral("Not assigned"), QString()}};
    for (const Agent& agent : model_.agents()) bots.append({model_.displayName(agent), agent.id});
    bot_ = new QLPicker(QStringLiteral("Bot"), bots, QString(), form);
    bot_->setObjectName(QStringLiteral("newTask.bot"));
    hasDue_ = new QLSwitch(QStringLiteral("Due date"), form);
    hasDue_->setObjectName(QStringLiteral("newTask.hasDue"));
    // Tomorrow is only a starting value: body() reads the day only while the switch is on.
    due_ = new QDateEdit(QDate::currentDate().addDays(1), form);
    due_->setObjectName(QStringLiteral("newTask.due"));
    due_->setAccessibleName(QStringLiteral("Due"));
    due_->setCalendarPopup(true);
    // The day as every date field of the application writes it.
    due_->setLocale(LocaleText::writing());
    due_->setDisplayFormat(LocaleText::abbreviatedDatePattern());
    due_->setMinimumDate(QDate::currentDate());
    // A labelled row, "Due" at the leading edge and the day at the trailing one, as the pickers beside it.
    auto* dueRow = new QWidget(form);
    dueRow->setObjectName(QStringLiteral("newTask.dueRow"));
    dueRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* dueLine = new QHBoxLayout(dueRow);
    dueLine->setContentsMargins(0, 0, 0, 0);
    auto* dueTitle = new QLabel(QStringLiteral("Due"), dueRow);
    dueTitle->setObjectName(QStringLiteral("newTask.dueTitle"));
    dueTitle->setTextFormat(Qt::PlainText);
    dueTitle->setBuddy(due_);
    dueLine->addWidget(dueTitle, 0, Qt::AlignBaseline);
    dueLine->addSpacing(8);
    dueLine->addStretch(1);
    // render() shows and hides the whole row through due_->parentWidget(), so the date field has
    // to stay a direct child of dueRow.
    due_->setParent(dueRow);
    dueLine->addWidget(due_, 0, Qt::AlignBaseline);
    priority_ = new QLPicker(QStringLiteral("Priority"),
                             {{QStringLiteral("Low"), QStringLiteral("low")}, {QStringLiteral("Normal"), QStringLiteral("normal")},
                              {QStringLiteral("High"), QStringLiteral("high")}},
                             QStringLiteral("normal"), form);
    priority_->setObjectName(QStringLiteral("newTask.priority"));
    QWidget* section = form->addSection(std::nullopt, {bot_, hasDue_, dueRow, priority_}, noBotFooter);
    // A first guess, replaced below by the text that actually reads as the footer, since the
    // section's rows may hold texts of their own. The match works only while the footer still
    // shows noBotFooter, so it has to run before the first render().
    footer_ = section->findChild<QLText*>();
    for (QLText* text : section->findChildren<QLText*>())
        if (text->text() == noBotFooter) footer_ = text;
    error_ = new QLText(QString(), QLFont::body(), QLText::Tone::red, 0, form);
    error_->setObjectName(QStringLiteral("newTask.error"));
    // Shown only with a failure to tell.
    errorSection_ = form->addSection(std::nullopt, {error_});
    layout->addWidget(form, 1);

    QPointer<NewTaskSheet> self(this);
    guard_ = new UnsavedTextGuard(this, [self] {
        if (!self) return;
        // The guard filters the sheet's events, so it is told that nothing is left to lose before
        // close() sends one.
        self->guard_->setDirty(false);
        self->close();
    });
    connect(title_, &QPlainTextEdit::textChanged, this, &NewTaskSheet::render);
    connect(notes_, &QPlainTextEdit::textChanged, this, &NewTaskSheet::render);
    connect(bot_, &QLPicker::selectionChanged, this, &NewTaskSheet::render);
    connect(hasDue_, &QAbstractButton::toggled, this, &NewTaskSheet::render);
    connect(add_, &QAbstractButton::clicked, this, &NewTaskSheet::add);
    connect(cancel_, &QAbstractButton::clicked, this, &NewTaskSheet::cancel);
    // Needs guard_ and all the fields in place. It sets the opening state: Add disabled, the due
    // row and the error hidden.
    render();
    title_->setFocus(Qt::OtherFocusReason);
}

// The guard filters the sheet's events: it goes first, so it never sees a half-destroyed sheet.
NewTaskSheet::~NewTaskSheet() { delete guard_; }

// Trimming serves this test only; body() passes both texts on exactly as typed.
bool NewTaskSheet::hasText() const { return !title_->toPlainText().trimmed().isEmpty() || !notes_->toPlainText().trimmed().isEmpty(); }

QString NewTaskSheet::footer() const { return bot_->selection().toString().isEmpty() ? noBotFooter : botFooter; }

TaskNewBody NewTaskSheet::body() const {
    TaskNewBody body;
    body.title = title_->toPlainText();
    body.notes = notes_->toPlainText();
    // With the switch off, due keeps its default, whatever day the hidden field holds.
    if (hasDue_->isChecked()) body.due = TaskStore::dayText(due_->date());
    body.priority = priority_->selection().toString();
    const QString agent = bot_->selection().toString();
    if (!agent.isEmpty()) body.assigneeId = agent;
    return body;
}

void NewTaskSheet::render() {
    guard_->setDirty(hasText());
    add_->setEnabled(!saving_ && !blankTitle(title_->toPlainText()));
    QLForm::showRow(due_->parentWidget(), hasDue_->isChecked());
    if (footer_) footer_->setText(footer());
    QLForm::showRow(error_, !error_->text().isEmpty());
    // Runs after the row above is shown or hidden, because the result depends on which rows show.
    errorSection_->setVisible(QLForm::tidyHairlines(errorSection_));
}

void NewTaskSheet::cancel() {
    // With text typed, the sheet stays open here; it closes only if the guard runs the callback
    // given to it in the constructor.
    if (hasText())
        guard_->setAsking(true);
    else
        close();
}

void NewTaskSheet::add() {
    // Return in the title gets here without passing the Add button, so its disabled state alone
    // would not stop a blank title or a second save.
    if (saving_ || blankTitle(title_->toPlainText())) return;
    saving_ = true;
    render();
    // body() is read now, so typing during the wait does not change what is sent.
    runAdd(QPointer<NewTaskSheet>(this), &store_, body());
}

// Static, with its arguments held by value in the coroutine: nothing reaches the sheet except
// through the guarded pointer, and the store has its own pointer for that reason.
QCoro::Task<> NewTaskSheet::runAdd(QPointer<NewTaskSheet> sheet, TaskStore* store, TaskNewBody body) {
    // An empty optional means the task was created; otherwise it holds the text to show.
    const std::optional<QString> problem = co_await store->create(body);
    if (!sheet) co_return;
    // Cleared before render(), which would otherwise leave Add disabled after a failure.
    sheet->saving_ = false;
    sheet->error_->setText(problem.value_or(QString()));
    sheet->render();
    // After a failure the sheet stays open with its text, ready for another try.
    if (problem) co_return;
    // Has to follow render(), which marked the guard dirty again because the typed text is still
    // in the fields.
    sheet->guard_->setDirty(false);
    sheet->accept();
}

#include "moc_NewTaskSheet.cpp"
