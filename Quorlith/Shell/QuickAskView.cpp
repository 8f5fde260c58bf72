/*
 * The content of the quick-ask panel takes a question, posts it through the shared chat store and
 * follows its reply. Return in the field goes through the event filter to the send step, which
 * remembers the id of the question just added; each refresh then looks the answer up again from
 * that id and the store's messages. Store changes, live text and appearance changes all lead to
 * the same refresh, which also resizes the window. Once the post settles, one polling loop fetches
 * newer messages while the store has a working one. The coroutines hold guarded pointers, because
 * the view or store may be destroyed while they wait.
 */
#include "Quorlith/Shell/QuickAskView.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Shell/QuickAsk.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace {

// Used for the widget's fixed size and for the size given to the face's input, so the two agree.
constexpr int faceSize = 30;
constexpr int maxFieldLines = 4;

// One source for the field's font and for the metrics in fitField; with different fonts the
// computed height would cut lines off or leave a gap.
QFont fieldFont() { return QLFont::title3(); }

}

// The widgets are made before anything is connected, since the slots use them without null checks.
// The closing refresh calls bring in whatever the store and model already hold, as no signal
// announces that.
QuickAskView::QuickAskView(UiKit& kit, AppModel& model, AskStore& store, Notices& notices,
                           std::optional<MessageRowContext> rowContext, QWidget* parent)
    : QWidget(parent), kit_(kit), model_(model), store_(store), notices_(notices), rowContext_(std::move(rowContext)) {
    setObjectName(QStringLiteral("quickask"));
    setupContent();

    connect(&store_, &AskStore::changed, this, &QuickAskView::refresh);
    // Live text changes entry by entry; only the entry of the message on show causes a refresh, so
    // other replies being written don't lay the panel out again.
    connect(&store_.live(), &LiveTextBook::entryChanged, this, [this](const QString& id) {
        if (const auto shown = answer(); shown && shown->id == id) refresh();
    });
    connect(&model_, &AppModel::changed, this, &QuickAskView::refreshFace);
    new AppearanceWatch(this, [this] { refresh(); });
    // The field takes the keyboard each time the panel shows.
    connect(&notices_, &Notices::posted, this, [this](const QString& name) {
        // Every notice arrives here, so the name is compared before the focus moves.
        if (name == QuickAsk::shownNotice) field_->setFocus(Qt::OtherFocusReason);
    });
    refreshFace();
    refresh();
}

// Builds the widgets once. The answer area and the button row start hidden, and refresh shows both
// together when there is an answer.
void QuickAskView::setupContent() {
    setFixedWidth(panelWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    face_ = new BotView(kit_, {}, this);
    face_->setFixedSize(faceSize, faceSize);
    header->addWidget(face_, 0, Qt::AlignVCenter);
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("quickask.field"));
    field_->setFrameShape(QFrame::NoFrame);
    field_->setFont(fieldFont());
    // Tab moves on to the next control instead of putting a tab character into the question.
    field_->setTabChangesFocus(true);
    field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height belongs to fitField, which sets it from the line count; the layout may only
    // stretch the width.
    field_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    field_->viewport()->setAutoFillBackground(false);
    field_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // fitField reads this margin back and counts it twice, above and below the text: 4 pixels in
    // all.
    field_->document()->setDocumentMargin(2);
    // Key presses reach eventFilter before the field, which would otherwise turn Return into a new
    // line.
    field_->installEventFilter(this);
    connect(field_, &QPlainTextEdit::textChanged, this, &QuickAskView::fitField);
    header->addWidget(field_, 1, Qt::AlignVCenter);
    spinner_ = new QLSpinner(this, 14);
    spinner_->setObjectName(QStringLiteral("quickask.sending"));
    spinner_->hide();
    header->addWidget(spinner_, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    answerArea_ = new QScrollArea(this);
    answerArea_->setObjectName(QStringLiteral("quickask.answer"));
    answerArea_->setAccessibleName(QStringLiteral("Answer"));
    answerArea_->setFrameShape(QFrame::NoFrame);
    // The host takes the viewport's width, so the answer wraps there instead of running off
    // sideways, where no scroll bar is offered.
    answerArea_->setWidgetResizable(true);
    answerArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    answerArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    answerArea_->viewport()->setAutoFillBackground(false);
    auto* answerHost = new QWidget(answerArea_);
    answerHost->setAutoFillBackground(false);
    auto* answerRow = new QHBoxLayout(answerHost);
    answerRow->setContentsMargins(0, 0, 0, 0);
    answerRow->setSpacing(8);
    answerSpinner_ = new QLSpinner(answerHost, 14);
    answerSpinner_->hide();
    answerRow->addWidget(answerSpinner_, 0, Qt::AlignTop);
    answerText_ = new QLabel(answerHost);
    answerText_->setObjectName(QStringLiteral("quickask.answerText"));
    // Without a fixed format QLabel guesses, and an answer holding markup would be drawn as rich
    // text instead of its literal characters.
    answerText_->setTextFormat(Qt::PlainText);
    answerText_->setWordWrap(true);
    answerText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    answerText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    answerText_->setFont(QLFont::body());
    answerRow->addWidget(answerText_, 1);
    answerArea_->setWidget(answerHost);
    answerHost->setAutoFillBackground(false);  // setWidget turns it on; the panel's card shows through
    answerArea_->hide();
    layout->addWidget(answerArea_);

    openRow_ = new QWidget(this);
    auto* openLayout = new QHBoxLayout(openRow_);
    openLayout->setContentsMargins(0, 0, 0, 0);
    openLayout->addStretch(1);
    open_ = new QLButton(QStringLiteral("Open in quorlith"), {QLButtonKind::secondary, QLButtonSize::compact, false}, openRow_);
    open_->setObjectName(QStringLiteral("quickask.open"));
    connect(open_, &QAbstractButton::clicked, this, &QuickAskView::openInApp);
    openLayout->addWidget(open_);
    openRow_->hide();
    layout->addWidget(openRow_);

    // No text change has been signalled yet, so the empty field gets its one-line height here.
    fitField();
}

QString QuickAskView::words() const { return field_->toPlainText(); }

void QuickAskView::setWords(const QString& words) { field_->setPlainText(words); }

// A plain text edit's document gives its height in lines, not pixels, so the value can be clamped
// directly and multiplied by the line spacing. With spacing 24, document margin 2 and no contents
// margins, two lines give 2 * 24 + 4 = 52; six lines are held at four, 100 high, and the scroll
// bar is allowed.
void QuickAskView::fitField() {
    // One to four lines: the field grows with its text, then scrolls.
    const QFontMetrics metrics(fieldFont());
    const int lines = std::clamp(int(field_->document()->size().height()), 1, maxFieldLines);
    const int margins = int(2 * field_->document()->documentMargin()) + field_->contentsMargins().top() +
                        field_->contentsMargins().bottom();
    field_->setFixedHeight(lines * metrics.lineSpacing() + margins);
    field_->setVerticalScrollBarPolicy(field_->document()->size().height() > maxFieldLines ? Qt::ScrollBarAsNeeded
                                                                                            : Qt::ScrollBarAlwaysOff);
}

// Runs on model changes and at the end of each refresh, as the busy state comes from the store and
// the look and name from the model.
void QuickAskView::refreshFace() {
    BotViewInput input;
    input.look = model_.mainBotLook();
    input.key = model_.mainBotKey();
    input.size = faceSize;
    input.animated = true;
    input.motionSeed = input.key + QStringLiteral(".quick");
    input.busy = store_.hasWorkingMessage();
    // The input is handed over only when look, key or busy differ, so frequent refreshes leave the
    // running face alone. The other values are constant or derived from the key.
    if (!(face_->input().look == input.look && face_->input().key == input.key && face_->input().busy == input.busy))
        face_->setInput(input);
    // Set outside the comparison above, because the name can change while the look stays the same.
    field_->setPlaceholderText(QStringLiteral("Ask ") + model_.mainDisplayName());
    field_->setAccessibleName(field_->placeholderText());
}

// Walks from the back, so the list must run from oldest to newest.
std::optional<QString> QuickAskView::newestQuestion(const QList<AskThreadMessage>& messages) {
    for (auto it = messages.crbegin(); it != messages.crend(); ++it)
        if (it->role == QLatin1String("user")) return it->id;
    return std::nullopt;
}

// The asked id may be the local one although the row now carries the stored id. If "local-1" was
// asked and the row is "m7" with seq 7, an alias from "m7" to "local-1" still finds it, and the
// first non-user message with seq above 7 is the answer.
std::optional<AskThreadMessage> QuickAskView::answerFor(const std::optional<QString>& askedID,
                                                        const QList<AskThreadMessage>& messages,
                                                        const QHash<QString, QString>& rowAlias) {
    // Before the first question the panel shows no answer, even when the chat already has
    // messages.
    if (!askedID) return std::nullopt;
    const AskThreadMessage* question = nullptr;
    for (const AskThreadMessage& message : messages)
        if (message.id == *askedID || rowAlias.value(message.id) == *askedID) {
            question = &message;
            break;
        }
    if (!question) return std::nullopt;
    for (const AskThreadMessage& message : messages)
        if (message.role != QLatin1String("user") && message.seq > question->seq) return message;
    return std::nullopt;
}

// Looked up on each call and returned as a copy; nothing is cached that could go stale when the
// store replaces its rows.
std::optional<AskThreadMessage> QuickAskView::answer() const {
    return answerFor(askedID_, store_.messages(), store_.rowAlias());
}

// Brings the whole panel in line with the store. It may be called at any time and as often as
// needed: without an answer it hides the area and still updates face, colours and window size.
void QuickAskView::refresh() {
    const std::optional<AskThreadMessage> shown = answer();
    answerArea_->setVisible(bool(shown));
    openRow_->setVisible(bool(shown));
    if (shown) {
        const QString text = store_.live().shownText(*shown);
        const bool working = store_.live().isLive(*shown);
        answerText_->setText(text);
        // The spinner stands in for text only while the reply is live and has nothing visible yet;
        // the first word removes it.
        const bool spin = working && text.trimmed().isEmpty();
        answerSpinner_->setVisible(spin && !rowContext_);
        // The area is as tall as the answer, up to 260; a longer answer scrolls.
        const int textWidth = panelWidth - 36 - (spin && !rowContext_ ? 22 : 0) -
                              answerArea_->verticalScrollBar()->sizeHint().width();
        // An answer without text yet still gets room for the spinner.
        int wanted = std::max(answerText_->heightForWidth(textWidth), answerSpinner_->sizeHint().height());
        if (rowContext_) {
            // The answer drawn as a message row: the main bot's reply with its cards and actions; the
            // row's own header shows while it works.
            MessageRow::Inputs inputs{*shown, true, model_.rowCast(*shown)};
            // The row is made for the first answer and then kept; later refreshes, also for
            // another question, only give it new inputs.
            if (!answerRow_) {
                MessageRowActions actions;
                QPointer<QuickAskView> self(this);
                actions.onAsk = [self](const QString& words) {
                    if (!self) return;
                    self->setWords(words);
                    // Goes through the same checks as Return, so while a turn is being posted the
                    // words stay in the field.
                    self->send();
                };
                // The panel shows the main chat: a card is answered there, whichever bot wrote it.
                actions.onCardAnswer = [store = &store_](A2UIActionRequest request) {
                    return store->answerCard(std::move(request), std::nullopt);
                };
                answerRow_ = new MessageRow(*rowContext_, std::move(inputs), std::move(actions), answerText_->parentWidget());
                answerRow_->setObjectName(QStringLiteral("quickask.answerRow"));
                static_cast<QBoxLayout*>(answerText_->parentWidget()->layout())->addWidget(answerRow_, 1);
                answerText_->hide();
            } else {
                answerRow_->setInputs(std::move(inputs));
            }
            wanted = answerRow_->heightForWidth(textWidth);
        }
        // A wanted height of 180 is used as it is; 400 becomes 260 and the rest scrolls.
        answerArea_->setFixedHeight(std::min(wanted, answerMaxHeight));
    }
    refreshFace();
    // The text colours follow the appearance (the application palette does not).
    QPalette colours = field_->palette();
    colours.setColor(QPalette::Text, Color::primary());
    colours.setColor(QPalette::PlaceholderText, Color::tertiary());
    field_->setPalette(colours);
    QPalette answerColours = answerText_->palette();
    answerColours.setColor(QPalette::WindowText, Color::primary());
    answerText_->setPalette(answerColours);
    // The window shrinks or grows with the answer. A view without a parent is its own window and
    // is left at its size.
    if (QWidget* top = window(); top != this) top->adjustSize();
}

void QuickAskView::setSending(bool sending) {
    sending_ = sending;
    spinner_->setVisible(sending);
}

void QuickAskView::send() {
    const QString trimmed = words().trimmed();
    // Blank words and a second Return during posting do nothing, and the field keeps its text.
    if (trimmed.isEmpty() || sending_) return;
    if (store_.sending()) {
        // The chat is posting another turn (from the main window) and would refuse this one: the words
        // stay in the field to send again, and the panel follows the question being posted.
        askedID_ = newestQuestion(store_.messages());
        refresh();
        return;
    }
    // Covers the posting only, not the writing of the answer: the flag drops when the store's task
    // ends, well or badly.
    setSending(true);
    field_->clear();
    AskStore::Turn turn;
    turn.words = trimmed;
    // The store adds the local question and placeholder rows before it first waits.
    QCoro::Task<bool> posted = store_.send(std::move(turn));
    // Must follow the call above directly, while the newest user row is the one just added. The id
    // is the local one; answerFor later resolves it through the aliases.
    askedID_ = newestQuestion(store_.messages());
    refresh();
    // View and task are passed as parameters, not captured: the lambda object dies at the end of
    // this statement, while parameters live on in the coroutine's frame.
    [](QPointer<QuickAskView> self, QCoro::Task<bool> posted) -> QCoro::Task<> {
        try {
            co_await std::move(posted);
        } catch (...) {
            // The store shows its own failures in its rows.
        }
        if (!self) co_return;
        self->setSending(false);
        // Started after a failed post too; the loop ends at once if no message is working.
        self->startCatchUp();
    }(this, std::move(posted));
}

void QuickAskView::startCatchUp() {
    // One loop for the panel: it catches the chat up every 0.3 s while an answer is being written, and
    // gives up after a ceiling (a reply the service never finishes), leaving the chat's own polling.
    if (catchingUp_) return;
    catchingUp_ = true;
    [](QPointer<QuickAskView> self, QPointer<AskStore> store) -> QCoro::Task<> {
        QElapsedTimer running;
        running.start();
        // Both pointers are tested before each pass. The ceiling is 180000 ms, about 600 passes at
        // a pause of 300 ms, and is checked between passes, so a running fetch isn't cut short. A
        // question asked while the loop runs shares its clock.
        while (self && store && store->hasWorkingMessage() && running.elapsed() < catchUpCeilingMs) {
            try {
                co_await store->fetchNewer();
            } catch (...) {
                // A failed catch-up is tried again on the next pass.
            }
            // The wait may have outlived the view or the store.
            if (!self || !store) break;
            co_await QCoro::sleepFor(std::chrono::milliseconds(catchUpPauseMs));
        }
        if (self) self->catchingUp_ = false;
    }(this, &store_);
}

// The panel hides first, so it doesn't stay above the window being raised; the notice then selects
// the chat.
void QuickAskView::openInApp() {
    Q_EMIT hideRequested();
    notices_.post(QStringLiteral("quorlith.mac.go"), QStringLiteral("chat"));
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->objectName().contains(QLatin1String("main"))) continue;
        // A plain show would leave a minimised window minimised.
        if (top->isMinimized()) top->showNormal();
        else top->show();
        top->raise();
        top->activateWindow();
    }
}

// Return and the keypad's Enter send; with Shift they pass on to the field and start a new line.
// Returning true ends the key's handling here, so a sent question gets no line break and Escape
// isn't handled a second time.
bool QuickAskView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            Q_EMIT hideRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The chat is loaded when the panel first needs it. If the store is still not loaded at a later
// showing, loading is tried again.
void QuickAskView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (store_.loaded()) return;
    // Holds only the store, so the load goes on when the view is gone.
    [](QPointer<AskStore> store) -> QCoro::Task<> {
        try {
            if (store && !store->loaded()) co_await store->load();
        } catch (...) {
            // The store shows its own load failures.
        }
    }(&store_);
}

#include "moc_QuickAskView.cpp"
