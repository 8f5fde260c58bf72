/*
 * Lets people write a note about a bot, posts it to the bot's thread and lists the thread's notes
 * below. Each change of the entry is capped, fitted and passed to refresh(), which sets the
 * controls from the entry, saving_ and problem_; code that changes either of those two members
 * calls refresh() afterwards. A save posts the note and then awaits the reload it was given. The
 * list itself changes only through present(), so a saved note is not added here.
 */
#include "Quorlith/Bots/AgentNotesPane.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Bots/BotIdentityOps.h"
#include "Quorlith/Stores/Bots/BotRequests.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using BotRequests::requestTimeout;

// The composer's hairline along its bottom edge.
class Hairline final : public QWidget {
public:
    using QWidget::QWidget;
    // The width of 0 leaves the length of the line to the layout.
    [[nodiscard]] QSize sizeHint() const override { return {0, 1}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Half a unit is one device pixel on a display with a scale of 2.
        painter.fillRect(QRectF(0, 0, width(), 0.5), Color::separator());
    }
};

}  // namespace

QJsonObject AgentNotesPane::body(const QString& entry) {
    // Trimmed before it is cut, so white space at the start uses up none of the limit: 5 spaces
    // and 1000 letters keep all 1000 letters.
    return {{QStringLiteral("text"), graphemePrefix(entry.trimmed(), limit)}};
}

AgentNotesPane::AgentNotesPane(API api, QString agentId, std::function<QCoro::Task<>()> reload, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), agentId_(std::move(agentId)), reload_(std::move(reload)) {
    setObjectName(QStringLiteral("bot.notes"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // The composer: the entry (1 to 4 lines) and the Save symbol, with a hairline under both.
    auto* composer = new QWidget(this);
    auto* composerLayout = new QVBoxLayout(composer);
    composerLayout->setContentsMargins(0, 10, 0, 0);
    composerLayout->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    field_ = new QPlainTextEdit(composer);
    field_->setObjectName(QStringLiteral("bot.notes.field"));
    field_->setPlaceholderText(prompt);
    field_->setAccessibleName(prompt);
    // Tab moves on to the next control instead of typing a tab, so the keyboard can leave the
    // field.
    field_->setTabChangesFocus(true);
    field_->setFrameShape(QFrame::NoFrame);
    // The composer's 10 above and below are measured from the text itself.
    field_->document()->setDocumentMargin(0);
    field_->setContentsMargins(0, 0, 0, 0);
    field_->setFont(QLFont::body());
    field_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is fixed because fitField() sets it from the number of lines.
    field_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(field_, 1);
    // The click drops the task that save() returns; a QCoro task starts at once and runs on
    // without it.
    saveButton_ = new QLIconButton("arrow.up.circle.fill", QStringLiteral("Save"), QLIconSize::regular, false,
                                   QLButtonPhase::idle(), std::nullopt, [this] { save(); }, composer);
    saveButton_->setObjectName(QStringLiteral("bot.notes.save"));
    saveButton_->setSymbolBase(QLFont::title2().pixelSize());
    row->addWidget(saveButton_, 0, Qt::AlignVCenter);
    composerLayout->addLayout(row);
    counter_ = new QLText(QString(), QLFont::caption2(), QLText::Tone::tertiary, 1, composer);
    counter_->setObjectName(QStringLiteral("bot.notes.counter"));
    counter_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    composerLayout->addWidget(counter_);
    composerLayout->addWidget(new Hairline(composer));
    layout->addWidget(composer);

    savingRow_ = new QWidget(this);
    auto* savingLayout = new QHBoxLayout(savingRow_);
    savingLayout->setContentsMargins(0, 0, 0, 0);
    savingLayout->setSpacing(6);
    savingLayout->addWidget(new QLSpinner(savingRow_));
    savingLayout->addWidget(new QLText(QStringLiteral("Saving"), QLFont::footnote(), QLText::Tone::primary, 1, savingRow_), 1);
    savingRow_->hide();
    layout->addWidget(savingRow_);

    problemText_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::primary, 0, this);
    problemText_->setObjectName(QStringLiteral("bot.notes.problem"));
    problemText_->setColor(Color::caution());
    problemText_->hide();
    layout->addWidget(problemText_);

    layout->addWidget(new QLText(caption, QLFont::caption(), QLText::Tone::secondary, 0, this));
    notes_ = new KeyedRows(KeyedRows::Look{.spacing = 12}, this);
    notes_->setObjectName(QStringLiteral("bot.notes.list"));
    layout->addWidget(notes_);

    // Connected once all parts exist, since entryChanged() reaches the field, the button, the
    // counter and both message rows. The two calls after it set the state of an empty entry.
    connect(field_, &QPlainTextEdit::textChanged, this, &AgentNotesPane::entryChanged);
    fitField();
    refresh();
}

QString AgentNotesPane::entry() const { return field_->toPlainText(); }
// Setting the text emits textChanged, so text set from code is capped like typed text.
void AgentNotesPane::setEntry(const QString& text) { field_->setPlainText(text); }

// Spaces and tabs alone leave Save off; a line break counts as something written.
bool AgentNotesPane::canSave() const {
    if (saving_) return false;
    const QString text = entry();
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c != QLatin1Char(' ') && c != QLatin1Char('\t'); });
}

void AgentNotesPane::entryChanged() {
    const QString text = entry();
    // Input stops at the limit instead of losing what lies beyond it when the note is sent.
    if (graphemeCount(text) > limit) {
        const QString cut = graphemePrefix(text, limit);
        // Without this, setPlainText() would call entryChanged() again from within itself. Fitting
        // and refreshing still happen once, below.
        const QSignalBlocker block(field_);
        QTextCursor cursor = field_->textCursor();
        // setPlainText() puts the cursor back at the start, so its place is kept here, at most at
        // the end of the cut text. Cursor positions count UTF-16 units, hence the text's size and
        // not the limit in graphemes: with 1003 plain letters, a cursor at 1003 goes to 1000 and
        // one at 500 stays.
        const int position = qMin(cursor.position(), int(cut.size()));
        field_->setPlainText(cut);
        cursor = field_->textCursor();
        cursor.setPosition(position);
        field_->setTextCursor(cursor);
    }
    fitField();
    refresh();
}

// The entry grows from one to four lines as the text wraps.
void AgentNotesPane::fitField() {
    const QFontMetrics metrics(field_->font());
    const int width = qMax(40, field_->viewport()->width() - 8);
    // An empty entry is measured as one letter, which gives it the height of one line.
    const QRect text = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, entry().isEmpty() ? QStringLiteral("X") : entry());
    // With a line spacing of 20, a text 60 high gives 3 lines and one 140 high gives 7, held at 4;
    // beyond that the field scrolls. The inner qMax keeps the division from a spacing of 0.
    const int lines = qBound(1, text.height() / qMax(1, metrics.lineSpacing()), 4);
    const int margins = int(field_->document()->documentMargin() * 2) + field_->contentsMargins().top() + field_->contentsMargins().bottom();
    field_->setFixedHeight(lines * metrics.lineSpacing() + margins);
}

void AgentNotesPane::refresh() {
    saveButton_->setEnabled(canSave());
    saveButton_->setPhase(saving_ ? QLButtonPhase::loading() : QLButtonPhase::idle());
    // Counts the entry as typed, with the white space that body() trims off.
    const qsizetype count = graphemeCount(entry());
    counter_->setText(count > 0 ? QStringLiteral("%1/%2").arg(count).arg(limit) : QString());
    counter_->setVisible(count > 0);
    savingRow_->setVisible(saving_);
    // Only a post that succeeds clears problem_, so the words of a failed save stay in view while
    // the next one runs.
    problemText_->setVisible(problem_.has_value());
    if (problem_) problemText_->setText(*problem_);
}

QCoro::Task<> AgentNotesPane::save() { return runSave(QPointer<AgentNotesPane>(this)); }

// Static, with the guarded pointer as a parameter: parameters live in the coroutine's frame, while
// `this` would dangle if the pane were deleted during a wait. After each wait the pointer is
// checked before the pane is touched.
QCoro::Task<> AgentNotesPane::runSave(QPointer<AgentNotesPane> pane) {
    if (!pane || !pane->canSave()) co_return;
    const QString sent = pane->entry();
    // A copy in the frame, so the request does not lean on a member of a pane that may go away.
    API api = pane->api_;
    const QString path = QStringLiteral("/api/world/threads/") + API::encodePathSegment(pane->agentId_) + QStringLiteral("/notes");
    // Set before the first wait, so a second click finds canSave() false and sends nothing.
    pane->saving_ = true;
    pane->refresh();
    // Held outside the pane, which may no longer exist when the request ends.
    std::optional<QString> failure;
    try {
        co_await api.request<JSONValue>(QStringLiteral("POST"), path, body(sent), requestTimeout);
    } catch (const Failure& error) {
        failure = BotIdentityOps::failureWords(error.text());
    }
    if (!pane) co_return;
    if (failure) {
        pane->problem_ = failedPrefix + *failure;
        pane->saving_ = false;
        pane->refresh();
        co_return;
    }
    // What the owner typed while the note was on its way stays in the field.
    if (pane->entry() == sent) pane->field_->clear();
    pane->problem_.reset();
    // saving_ is still true here: the problem goes away now, while the spinner stays and Save
    // stays off until the reload has ended.
    pane->refresh();
    // The reload may be an empty function, and the pane may be deleted while it runs.
    if (pane->reload_) co_await pane->reload_();
    if (!pane) co_return;
    pane->saving_ = false;
    pane->refresh();
}

void AgentNotesPane::present(const std::optional<AgentThreadDetail>& detail) {
    // Each note keeps its row while it is shown (a selection in its text, the keyboard stay); a kept
    // row takes its words and byline in place.
    const QList<StaffNote> notes = detail && detail->notes ? *detail->notes : QList<StaffNote>();
    // Fills new rows and kept ones alike. It finds the labels by object name, so the names given
    // below must stay the same as these. The time words are worked out here and stand until the
    // next present().
    const auto show = [](QWidget* item, const StaffNote& note) {
        item->findChild<QLText*>(QStringLiteral("bot.notes.text"))->setText(note.text);
        item->findChild<QLText*>(QStringLiteral("bot.notes.by"))->setText(note.by + QStringLiteral(", ") + relativeDateText(note.at));
    };
    // The key of a note without an id joins time, author and text with a separator character, so
    // that "ab" + "c" and "a" + "bc" stay apart. If such a note's text changes, it counts as
    // another note and gets a new row.
    notes_->setItems(
        // A note the service sent without an id is known by what it says.
        notes, [](const StaffNote& note) -> QString { return note.id.isEmpty() ? note.at + QChar(0x1f) + note.by + QChar(0x1f) + note.text : note.id; },
        [&show](const StaffNote& note) -> QWidget* {
            //   [text (body)              ]
            //   [by, when (caption2)      ]   12
            //   [hairline                 ]
            auto* item = new QWidget;
            item->setObjectName(QStringLiteral("bot.notes.note"));
            auto* itemLayout = new QVBoxLayout(item);
            itemLayout->setContentsMargins(0, 0, 0, 0);
            itemLayout->setSpacing(4);
            auto* text = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, item);
            text->setObjectName(QStringLiteral("bot.notes.text"));
            itemLayout->addWidget(text);
            auto* by = new QLText(QString(), QLFont::caption2(), QLText::Tone::tertiary, 1, item);
            by->setObjectName(QStringLiteral("bot.notes.by"));
            itemLayout->addWidget(by);
            // Together with the layout's spacing of 4 this makes the 12 between byline and
            // hairline.
            itemLayout->addSpacing(8);
            itemLayout->addWidget(new Hairline(item));
            show(item, note);
            return item;
        },
        show);
}

// Reads the labels themselves, so it tells what is on screen and not what was last handed over.
QStringList AgentNotesPane::shownNotes() const {
    QStringList texts;
    for (QWidget* row : notes_->rows()) texts << row->findChild<QLText*>(QStringLiteral("bot.notes.text"))->text();
    return texts;
}
