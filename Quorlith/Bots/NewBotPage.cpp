/*
 * Builds the form that makes a new bot and carries its create request through to the answer. Edits
 * to the name and picks of a look change the form's fields and end in refresh(), which writes that
 * state into the widgets. create() checks the name, sets phase_ to loading and starts run(), a
 * coroutine that holds copies and guarded pointers, so it goes on after the form is closed or
 * deleted. run() reports through finish() while the form is there and not cancelled; otherwise it
 * hands a made bot to onMade itself.
 */
#include "Quorlith/Bots/NewBotPage.h"
#include "Quorlith/Bots/UnderlinedTextEdit.h"

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/LookPickers.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLChevron.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSet>
#include <QShortcut>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

const QString hiresPath = QStringLiteral("/api/world/hires");

// The offered names, as sets made once.
const QSet<QString>& offeredShapes() {
    static const QSet<QString> names(botPickerShapeNames().cbegin(), botPickerShapeNames().cend());
    return names;
}
const QSet<QString>& offeredColors() {
    static const QSet<QString> names(BotLook::pickerColorNames().cbegin(), BotLook::pickerColorNames().cend());
    return names;
}


}

// The title labels the row and becomes part of its object name, so two examples should not share
// one. Picking an example puts its text alone into the purpose and leaves the name as it is. A
// text must fit purposeLimit, or purposeEdited() cuts it.
const QList<NewBotPage::Example>& NewBotPage::examples() {
    static const QList<Example> list = {
        {QStringLiteral("Bookkeeper"), QStringLiteral("Match payments to invoices and tell me what does not add up.")},
        {QStringLiteral("Collections"), QStringLiteral("Chase late invoices and tell me who still owes.")},
        {QStringLiteral("Site watch"), QStringLiteral("Check my website every day and tell me when something breaks.")},
        {QStringLiteral("Client reports"), QStringLiteral("Write a short report for each client every month.")},
        {QStringLiteral("Inbox triage"), QStringLiteral("Sort my mail and draft the answers.")},
        {QStringLiteral("Outreach"), QStringLiteral("Find new leads and draft the first message.")},
        {QStringLiteral("Follow-ups"), QStringLiteral("Remind me who I have not answered.")},
    };
    return list;
}

// With the name "  Ada " and a purpose of three spaces, the body holds "name": "Ada" and no
// "purpose" key. A blank name is not refused here: create() has to check that first.
QJsonObject NewBotPage::body(const QString& name, const QString& purpose, const QString& shape, const QString& color) {
    QJsonObject body{{QStringLiteral("name"), name.trimmed()}};
    const QString trimmedPurpose = purpose.trimmed();
    if (!trimmedPurpose.isEmpty()) body.insert(QStringLiteral("purpose"), trimmedPurpose);
    // An unknown shape or colour is left out without an error, and the rest of the body still
    // goes. The body carries the colour's name, not the text from hexOf(), so a "#..." value
    // passes only if it is itself an offered name.
    if (offeredShapes().contains(shape)) body.insert(QStringLiteral("shape"), shape);
    if (offeredColors().contains(color)) body.insert(QStringLiteral("color"), color);
    return body;
}

// For drawing alone: it feeds the shape picker and the preview. Text after a leading '#' is not
// checked, so the caller must pass a usable value.
QString NewBotPage::hexOf(const QString& color) {
    if (color.startsWith(QLatin1Char('#'))) return color;
    if (const auto entry = BotLook::paletteEntry(color)) return entry->hex;
    return QStringLiteral("#6B6B73");
}

// The order in which widgets are added to the layouts is the order on screen. The widget pointers
// have no initial values in the class, so nothing that calls refresh() may run before the last of
// them is set.
NewBotPage::NewBotPage(UiKit& kit, AppModel& model, API api, std::function<void(const QString&)> onMade,
                       std::function<void()> close, QWidget* parent)
    : QWidget(parent), kit_(kit), model_(model), api_(std::move(api)), onMade_(std::move(onMade)), close_(std::move(close)) {
    setObjectName(QStringLiteral("newbot.page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The bar: Cancel, the title, Create.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    cancel_ = new QLTextButton(QStringLiteral("Cancel"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)}, this);
    cancel_->setObjectName(QStringLiteral("newbot.cancel"));
    connect(cancel_, &QAbstractButton::clicked, this, &NewBotPage::cancel);
    bar->addWidget(cancel_);
    bar->addStretch(1);
    auto* title = new QLText(QStringLiteral("New bot"), QLFont::headline(), QLText::Tone::primary, 1, this);
    bar->addWidget(title);
    bar->addStretch(1);
    create_ = new QLButton(QStringLiteral("Create"), QLButtonStyle{QLButtonKind::primary, QLButtonSize::compact}, this);
    create_->setObjectName(QStringLiteral("newbot.create"));
    connect(create_, &QAbstractButton::clicked, this, &NewBotPage::create);
    bar->addWidget(create_);
    outer->addLayout(bar);
    // Escape cancels, before the stack's own Escape would go back.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut works while the focus is on the form or on one of its children, so Escape
    // elsewhere in the window is left to others.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &NewBotPage::cancel);

    // The fields take the keyboard; the form around them only scrolls.
    const ScrollColumn scrolled = makeScrollColumn(this, {.margins = {20, 8, 20, 40},
                                                          .spacing = 24,
                                                          .maximumWidth = QLForm::maximumColumnWidth,
                                                          .place = ScrollColumnLook::Place::centredInRow});
    QScrollArea* scroll = scrolled.area;
    scroll->setObjectName(QStringLiteral("newbot.scroll"));
    // Everything below the bar has this column as an ancestor. refresh() disables it as a whole
    // while a create runs, and Cancel stays usable because it sits outside it.
    column_ = scrolled.content;
    QVBoxLayout* column = scrolled.column;
    outer->addWidget(scroll, 1);

    // 1. The preview and its greeting.
    auto* preview = new QVBoxLayout;
    preview->setSpacing(10);
    // The look is not set here; the refresh() at the end of the constructor supplies it.
    BotViewInput input;
    input.key = QStringLiteral("new-bot");
    input.size = 96;
    input.animated = true;
    input.tappable = false;
    preview_ = new BotView(kit_, input, column_);
    preview_->setObjectName(QStringLiteral("newbot.face"));
    preview->addWidget(preview_, 0, Qt::AlignHCenter);
    hello_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 2, column_);
    hello_->setObjectName(QStringLiteral("newbot.hello"));
    hello_->setAlignment(Qt::AlignHCenter);
    preview->addWidget(hello_);
    column->addLayout(preview);

    // 2. The name.
    auto* nameBox = new QVBoxLayout;
    nameBox->setSpacing(6);
    auto* nameField = new QLUnderlinedField(QLUnderlinedField::Line::hairline, column_);
    name_ = nameField;
    name_->setObjectName(QStringLiteral("newbot.name"));
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setAccessibleName(QStringLiteral("Name"));
    name_->setFont(QLFont::title3());
    name_->setTextMargins(0, 10, 0, 10);
    connect(name_, &QLineEdit::textChanged, this, &NewBotPage::nameEdited);
    // Return in the name moves on to the purpose (and creates nothing: the field lets Return through
    // to the form, whose default action it would be otherwise).
    name_->installEventFilter(this);
    nameBox->addWidget(name_);
    nameTakenLine_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, column_);
    nameTakenLine_->setObjectName(QStringLiteral("newbot.nameTaken"));
    nameTakenLine_->hide();
    nameBox->addWidget(nameTakenLine_);
    column->addLayout(nameBox);

    // 3. The look.
    auto* look = new QVBoxLayout;
    look->setSpacing(12);
    look->addWidget(new QLSectionHeader(QStringLiteral("My look"), std::nullopt, {}, column_));
    // Both pickers start from shape_ and color_, the same fields the preview and the request read,
    // so the three agree before the first pick.
    shapes_ = new BotShapePicker(kit_.haptics(), shape_, hexOf(color_), column_);
    shapes_->setObjectName(QStringLiteral("newbot.shapes"));
    look->addWidget(shapes_);
    colors_ = new BotColorPicker(kit_.haptics(), color_, column_);
    colors_->setObjectName(QStringLiteral("newbot.colors"));
    look->addWidget(colors_);
    connect(shapes_, &BotShapePicker::shapeChanged, this, [this](const QString& shape) {
        // A signal for the shape already in force stops here; without this it would count as a
        // pick and give haptic feedback again.
        if (shape == shape_) return;
        shape_ = shape;
        lookChanged();
    });
    connect(colors_, &BotColorPicker::colorChanged, this, [this](const QString& color) {
        if (color == color_) return;
        color_ = color;
        lookChanged();
    });
    column->addLayout(look);

    // 4. The purpose: one to three lines; Return creates, Shift+Return starts a new line.
    auto* purposeBox = new QVBoxLayout;
    purposeBox->setSpacing(6);
    purposeBox->addWidget(new QLSectionHeader(QStringLiteral("What should I help with?"), std::nullopt, {}, column_));
    purpose_ = new UnderlinedTextEdit(1, 3, column_);
    purpose_->setObjectName(QStringLiteral("newbot.purpose"));
    purpose_->setPlaceholderText(QStringLiteral("Say it in your own words"));
    purpose_->setAccessibleName(QStringLiteral("What should I help with?"));
    // Tab leaves the field instead of typing a tab character, which keeps the form usable by
    // keyboard alone.
    purpose_->setTabChangesFocus(true);
    // The text edit would take Return as a new line, so the filter has to see the key first.
    purpose_->installEventFilter(this);
    connect(purpose_, &QPlainTextEdit::textChanged, this, &NewBotPage::purposeEdited);
    purposeBox->addWidget(purpose_);
    column->addLayout(purposeBox);

    // 5. The examples.
    examples_ = new QWidget(column_);
    examples_->setObjectName(QStringLiteral("newbot.examplesBox"));
    auto* examplesBox = new QVBoxLayout(examples_);
    examplesBox->setContentsMargins(0, 0, 0, 0);
    examplesBox->setSpacing(0);
    auto* toggleContent = new QWidget;
    auto* toggleRow = new QHBoxLayout(toggleContent);
    toggleRow->setContentsMargins(0, 0, 0, 0);
    auto* toggleTitle = new QLText(QStringLiteral("Start from an example"), QLFont::body(), QLText::Tone::primary, 1, toggleContent);
    toggleTitle->setColor(Color::ink());
    // The words and the chevron both centred in the row's height.
    toggleRow->addWidget(toggleTitle, 0, Qt::AlignVCenter);
    toggleRow->addStretch(1);
    chevron_ = new QLChevron(12, toggleContent);
    chevron_->setObjectName(QStringLiteral("newbot.examples.chevron"));
    toggleRow->addWidget(chevron_, 0, Qt::AlignVCenter);
    auto* toggle = new QLRowButton(toggleContent, column_);
    toggle->setObjectName(QStringLiteral("newbot.examples"));
    toggle->setAccessibleName(QStringLiteral("Start from an example"));
    toggle->setMinimumHeight(48);
    // Reads examplesOpen_ at the time of the click, so it also turns the right way after
    // pickExample() has closed the list.
    connect(toggle, &QAbstractButton::clicked, this, [this] { setExamplesOpen(!examplesOpen_); });
    examplesBox->addWidget(toggle);
    exampleList_ = new QWidget(column_);
    auto* list = new QVBoxLayout(exampleList_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (const Example& example : examples()) {
        auto* content = new QWidget;
        auto* lines = new QVBoxLayout(content);
        lines->setContentsMargins(0, 6, 0, 6);
        lines->setSpacing(2);
        auto* exampleTitle = new QLText(example.title, QLFont::body(), QLText::Tone::primary, 1, content);
        exampleTitle->setColor(Color::ink());
        lines->addWidget(exampleTitle);
        lines->addWidget(new QLText(example.text, QLFont::footnote(), QLText::Tone::secondary, 2, content));
        auto* row = new QLRowButton(content, exampleList_);
        row->setObjectName(QStringLiteral("newbot.example.") + example.title);
        row->setAccessibleName(example.title + QStringLiteral(", ") + example.text);
        row->setMinimumHeight(52);
        // The example is captured by value, because the loop variable is gone by the time of a
        // click.
        connect(row, &QAbstractButton::clicked, this, [this, example] { pickExample(example); });
        list->addWidget(row);
    }
    exampleList_->hide();
    examplesBox->addWidget(exampleList_);
    column->addWidget(examples_);

    // 6. The failure line.
    problem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, column_);
    problem_->setObjectName(QStringLiteral("newbot.problem"));
    problem_->hide();
    column->addWidget(problem_);
    column->addStretch(1);

    // Fills in the greeting, the look and the disabled Create button. It must stay last, since it
    // uses widgets from nearly every section above.
    refresh();
}

// Runs on every show, so a form that was hidden and comes back also starts with the keyboard in
// the name.
void NewBotPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    name_->setFocus(Qt::OtherFocusReason);
}

void NewBotPage::focusInEvent(QFocusEvent* event) {
    // The form handed the focus goes on to the name. Not a focus proxy: Qt 6.4 then reorders the Tab
    // chain and leaves Cancel and Create out of it.
    QWidget::focusInEvent(event);
    name_->setFocus(event->reason());
}

void NewBotPage::keyPressEvent(QKeyEvent* event) {
    // Return is the form's default action wherever no control took it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ControlModifier || event->modifiers() == Qt::KeypadModifier)) {
        create();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool NewBotPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == name_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Control+Return is let through, so it can reach keyPressEvent() and create straight from
        // the name. Shift+Return moves on to the purpose like plain Return.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ControlModifier)) {
            purpose_->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    if (watched == purpose_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only Shift lets the key through to the text edit, which then starts the new line.
        // Returning true keeps Return itself out of the text.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            create();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The text as typed, with outer spaces; trimming happens in body(), create() and refresh().
QString NewBotPage::name() const { return name_->text(); }
QString NewBotPage::purpose() const { return purpose_->toPlainText(); }

void NewBotPage::nameEdited() {
    const QString text = name_->text();
    // The limit counts graphemes, not QChars, so an emoji made of several code units counts once
    // and is never cut in half. A paste of 31 letters keeps the first 30.
    if (graphemeCount(text) > nameLimit) {
        // Typing or pasting past the limit keeps the first 30 characters.
        const QSignalBlocker quiet(name_);
        name_->setText(graphemePrefix(text, nameLimit));
    }
    // A conflict belongs to the name that was sent, so any edit clears it. setNameTaken() does
    // nothing when there was no conflict, hence the refresh() of its own below.
    setNameTaken(std::nullopt);
    refresh();
}

// Neither the greeting nor the Create button depends on the purpose, so no refresh() follows.
void NewBotPage::purposeEdited() {
    const QString text = purpose_->toPlainText();
    if (graphemeCount(text) > purposeLimit) {
        // setPlainText() would emit textChanged and enter this method again.
        const QSignalBlocker quiet(purpose_);
        purpose_->setPlainText(graphemePrefix(text, purposeLimit));
        // setPlainText() leaves the cursor at the start, and further typing would land before the
        // kept text.
        purpose_->moveCursor(QTextCursor::End);
    }
}

// Expects shape_ or color_ to be updated already: both the picker's tint and the preview are
// worked out from them.
void NewBotPage::lookChanged() {
    ++picks_;
    kit_.haptics().selection();
    shapes_->setHex(hexOf(color_));
    refresh();
}

void NewBotPage::setExamplesOpen(bool open) {
    // Set before any motion starts, because the end of a fold begun by pickExample() reads it to
    // decide whether to hide the list.
    examplesOpen_ = open;
    const LowPower* power = &kit_.lowPower();
    // Opened again while a pick folds it away: the list turns back instead of going.
    if (open && QLTransition::running(exampleList_)) QLTransition::arrive(exampleList_, {}, exampleMotion(), power);
    // The list opens and folds on the toggle's spring: the box grows or shrinks to it (what stands
    // below moves with it) while the chevron turns.
    QLTransition::resize(examples_, [this, open] { exampleList_->setVisible(open); }, toggleMotion(), power);
    chevron_->setOpen(open, toggleMotion());
}

// Shared by the text swap, the chevron and the fold after a pick, and by the list turning back, so
// that they move together.
QLMotion::Animation NewBotPage::exampleMotion() { return QLMotion::spring(0.25, 1.0); }

QLMotion::Animation NewBotPage::toggleMotion() { return QLMotion::spring(0.4, 0.86); }

void NewBotPage::pickExample(const Example& example) {
    ++picks_;
    kit_.haptics().selection();
    // On the example's spring: the purpose takes the example's words and the list folds away.
    const LowPower* power = &kit_.lowPower();
    // Signals are not blocked here, so the new text passes through purposeEdited() like typed
    // text. It replaces whatever the user had written.
    QLTransition::swap(purpose_, [this, text = example.text] { purpose_->setPlainText(text); }, exampleMotion(), power);
    examplesOpen_ = false;
    chevron_->setOpen(false, exampleMotion());
    // The list stays visible while it folds and is hidden at the end. If it was opened again
    // meanwhile, examplesOpen_ is true and the late callback leaves it alone.
    QLTransition::leave(exampleList_, {}, exampleMotion(), power, [list = QPointer<QWidget>(exampleList_), this] {
        if (list && !examplesOpen_) list->hide();
    });
}

QLMotion::Animation NewBotPage::lookMotion() { return QLMotion::spring(0.2, 1.0); }

// Writes the form's state into its widgets and can be called at any time after construction. It
// emits changed() on each call, even when nothing differs, so a slot on that signal must not call
// back into it without a stop.
void NewBotPage::refresh() {
    const QString trimmed = name_->text().trimmed();
    hello_->setText(trimmed.isEmpty() ? QStringLiteral("Give me a name.") : QStringLiteral("Hi. I am ") + trimmed + QLatin1Char('.'));
    // Starts from the preview's present input so that its key, size and other settings survive a
    // change of look.
    BotViewInput input = preview_->input();
    const BotLook look{botShapeKindFromString(shape_).value_or(BotShapeKind::squircle), hexOf(color_), std::nullopt};
    // Typing a name also comes through here; without the comparison each keystroke would start the
    // swap again.
    if (look != input.look) {
        input.look = look;
        // A picked shape or colour passes from the old look into the new on the look's spring (the
        // 0.18 s curve under reduced motion), through the kit's content swap.
        QLTransition::swap(preview_, [this, input] { preview_->setInput(input); }, lookMotion(), &kit_.lowPower());
    }
    const bool loading = phase_.is(QLButtonPhase::Case::loading);
    create_->setText(loading ? QStringLiteral("Creating") : QStringLiteral("Create"));
    // The same two conditions as in create(), so the button is never enabled for a press that
    // would do nothing.
    create_->setEnabled(!loading && !trimmed.isEmpty());
    column_->setEnabled(!loading);
    nameTakenLine_->setText(nameTaken_.value_or(QString()));
    nameTakenLine_->setVisible(nameTaken_.has_value());
    // Editing the fields does not change the phase, so the failure line stays until the next
    // create sets it to loading.
    const bool failed = phase_.is(QLButtonPhase::Case::failure);
    problem_->setText(failed ? phase_.sentence() : QString());
    problem_->setVisible(failed);
    Q_EMIT changed();
}

void NewBotPage::setPhase(QLButtonPhase phase) {
    // An unchanged phase gives no second haptic and no changed(). Code that altered other state
    // must therefore not rely on this call to refresh.
    if (phase_ == phase) return;
    phase_ = std::move(phase);
    if (phase_.is(QLButtonPhase::Case::success)) kit_.haptics().success();
    if (phase_.is(QLButtonPhase::Case::failure)) kit_.haptics().error();
    refresh();
}

void NewBotPage::setNameTaken(std::optional<QString> words) {
    if (nameTaken_ == words) return;
    nameTaken_ = std::move(words);
    refresh();
}

void NewBotPage::cancel() {
    // Set before close_ runs, since that call may delete the form. run() reads the flag to know
    // that the form no longer wants the outcome.
    cancelled_ = true;
    if (close_) close_();
}

void NewBotPage::create() {
    const QString trimmed = name_->text().trimmed();
    // Return reaches this method without going through the button, so its disabled state is no
    // protection. The loading check keeps a second Return from sending a second request.
    if (trimmed.isEmpty() || phase_.is(QLButtonPhase::Case::loading)) return;
    ++creates_;
    kit_.haptics().impact(Haptics::Impact::Medium, 1.0);
    // Cleared directly, without setNameTaken(), because the change to loading just below refreshes
    // anyway.
    nameTaken_.reset();
    setPhase(QLButtonPhase::loading());
    // The task is not kept or awaited. The fields are read now, so the request holds what was on
    // the form at this moment; the trimmed name goes along for the conflict sentence.
    run(this, &model_, api_, body(name_->text(), purpose_->toPlainText(), shape_, color_), trimmed, onMade_);
}

// Static, with its parameters by value, because the coroutine can outlive both the caller and the
// form. Either QPointer may turn null across a co_await, so each is tested after the wait and
// before use.
QCoro::Task<> NewBotPage::run(QPointer<NewBotPage> page, QPointer<AppModel> model, API api, QJsonObject body, QString name,
                              std::function<void(const QString&)> onMade) {
    // Failure is the starting value: an answer without a usable id and any error other than a
    // conflict leave it as it is, and finish() shows failedText.
    Outcome outcome = Outcome::failed;
    std::optional<QString> id;
    QString words;
    try {
        const JSONValue answer = co_await api.request<JSONValue>(QStringLiteral("POST"), hiresPath, QJsonValue(body), 20);
        // Without the new bot's id there is nothing to open: the answer is not the one asked for.
        const QJsonValue made = answer.json().toObject().value(QStringLiteral("id"));
        // An id of another JSON type, such as a number, or an empty string counts as missing. From
        // here on, Outcome::made implies that id is set, which the last branch relies on.
        if (made.isString() && !made.toString().isEmpty()) {
            id = made.toString();
            outcome = Outcome::made;
        }
    } catch (const APIError& error) {
        if (error.kind() == APIError::Kind::conflict) {
            outcome = Outcome::conflict;
            // The routine's own fallback stands for "no words of the server's".
            words = error.payload() == Fallback::conflict ? QString() : error.text();
        }
    } catch (...) {
    }
    if (outcome == Outcome::made && model) {
        // The new bot is in the list before anyone is told about it; even after Cancel.
        AppModel* refreshing = model.data();
        co_await refreshing->refresh();
    }
    // Tested after the refresh, since the form may have been cancelled or deleted during that
    // wait. A conflict or failure after Cancel is dropped without a word.
    if (page && !page->cancelled_) {
        page->finish(outcome, id, words, name);
    } else if (outcome == Outcome::made && onMade) {
        // Cancelled (or closed some other way) while the create ran: the form is gone from the screen,
        // but whoever opened it still opens the new bot.
        onMade(*id);
    }
}

// Runs at most once per create and ends the loading phase in each case. The form takes input again
// after a conflict or a failure, and closes after a success.
void NewBotPage::finish(Outcome outcome, const std::optional<QString>& id, const QString& words, const QString& name) {
    switch (outcome) {
    case Outcome::made: {
        setPhase(QLButtonPhase::success());
        // Copies: either call may end this form.
        const auto onMade = onMade_;
        const auto close = close_;
        // The new bot is handed over before the form closes. Neither call may be followed by a use
        // of a member, since the form may be gone.
        if (id && onMade) onMade(*id);
        if (close) close();
        return;
    }
    case Outcome::conflict:
        // Without words from the server, the name "Ada" gives "You already have a bot named Ada."
        // It is the name that was sent, not the field's present text.
        nameTaken_ = words.isEmpty() ? QStringLiteral("You already have a bot named ") + name + QLatin1Char('.') : words;
        setPhase(QLButtonPhase::idle());
        refresh();
        // Comes after the change to idle, which enables the column again: a disabled field cannot
        // take the focus.
        name_->setFocus(Qt::OtherFocusReason);
        return;
    case Outcome::failed:
        setPhase(QLButtonPhase::failure(failedText));
        return;
    }
}
