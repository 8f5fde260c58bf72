/*
 * Runs one tool on a typed subject and shows its answer above the earlier runs. run sets the
 * loading phase and awaits the account's runs; finish stores the outcome and moves on to success
 * or failure, and setPhase brings the button and the failure line into step. shown_ decides both
 * what the answer area holds and which run the past list leaves out, so code that changes it must
 * call rebuildAnswer and rebuildPast. past_ is this page's copy of the stored runs, read again
 * when the page shows, when a run succeeds and when the runs report a stored one.
 */
#include "Quorlith/Automations/ToolRunView.h"

#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Automations/ToolResultView.h"
#include "Quorlith/Automations/ToolPagePieces.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/Tools/ToolRuns.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The room above and below the input's text.
constexpr int inputPadding = 12;

// One row of the "What you get" list. The pointers refer to string literals, so they stay valid
// for the whole program.
struct AuditGet {
    const char* title;
    const char* meta;
    SymbolName symbol;
};

// What a website audit looks at, shown before the first run.
const AuditGet websiteAudit[] = {
    {"Title and summary", "What Google shows for the page, and whether each is too short or too long", "textformat"},
    {"Headings and words", "One main heading, and enough words for Google to read", "text.alignleft"},
    {"Pictures", "How many pictures have no description for search", "photo"},
    {"Phones", "Whether the page is set up for a phone screen", "iphone"},
    {"Search settings", "Whether Google is allowed to show the page, and the address it should use", "magnifyingglass"},
    {"Sharing", "Whether a link to the page shows a picture and a title", "square.and.arrow.up"},
    {"Site files for search", "Whether the site lists its pages for Google", "doc.text"},
    {"Speed", "How long the page took to load", "speedometer"},
};

QLGlyph* glyph(SymbolName symbol, QWidget* parent) {
    auto* icon = new QLGlyph(symbol, 16, false, parent);
    icon->setColor(Color::secondary());
    return icon;
}

// Spaces and tabs only: a line break is not blank here.
QString trimBlanks(const QString& text) {
    // For a space, a tab, "roof repair" and a space, 14 characters in all, start stops at 2 and
    // end at 13, which leaves the 11 between. In a text of blanks only, start runs up to end, the
    // second loop does nothing and the result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == QLatin1Char(' ') || text[start] == QLatin1Char('\t'))) ++start;
    while (end > start && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t'))) --end;
    return text.mid(start, end - start);
}

}  // namespace

// Builds the page once, from top to bottom, shaped by the tool's name: an audit gets its own
// description and list, the topic tool its own input words, page_speed a device picker. A tool
// with any other name gets its own description and a website input.
ToolRunView::ToolRunView(UiKit& kit, ToolRuns& runs, QLBeltTool tool, QWidget* parent)
    : QWidget(parent), kit_(kit), runs_(runs), tool_(std::move(tool)) {
    setObjectName(QStringLiteral("tool.page"));
    setWindowTitle(tool_.title);
    const bool audit = tool_.name == QLatin1String("website_audit");
    const bool topic = tool_.name == QLatin1String("keyword_ideas");

    auto* column = ToolPagePieces::scrollingColumn(this, 8, tool_.title);
    column->setSpacing(0);
    QWidget* holder = column->parentWidget();

    const QString description =
        audit ? QStringLiteral("It reads one page of a website the way Google and a phone do, and lists what to fix so the page "
                               "shows up well in search and looks right when someone shares it.")
              : tool_.description;
    auto* about = new QLText(description, QLFont::body(), QLText::Tone::primary, 0, holder);
    about->setObjectName(QStringLiteral("tool.description"));
    column->addWidget(about);
    column->addSpacing(8);
    column->addWidget(new QLText(tool_.costWords, QLFont::footnote(), QLText::Tone::secondary, 0, holder));

    if (audit) {
        column->addSpacing(24);
        column->addWidget(new QLSectionHeader(QStringLiteral("What you get"), std::nullopt, {}, holder));
        column->addSpacing(4);
        bool first = true;
        for (const AuditGet& item : websiteAudit) {
            if (!first) column->addWidget(new QLRowDivider(36, holder));
            first = false;
            column->addWidget(new QLRow(QString::fromUtf8(item.title), QString::fromUtf8(item.meta), 2, QFont::Normal,
                                        glyph(item.symbol, holder), nullptr, holder));
        }
    }

    column->addSpacing(24);
    const QString inputTitle = topic ? QStringLiteral("Topic") : QStringLiteral("Website");
    column->addWidget(new QLSectionHeader(inputTitle, std::nullopt, {}, holder));
    column->addSpacing(4);
    input_ = new QLineEdit(holder);
    input_->setObjectName(QStringLiteral("tool.input"));
    input_->setAccessibleName(inputTitle);
    input_->setPlaceholderText(topic ? QStringLiteral("Topic, for example roof repair")
                                     : QStringLiteral("Website, for example yourbakery.com"));
    input_->setFrame(false);
    // 12 above and below the text itself.
    input_->setTextMargins(0, inputPadding, 0, inputPadding);
    column->addWidget(input_);
    column->addWidget(new QLRowDivider(0, holder));
    connect(input_, &QLineEdit::textChanged, this, &ToolRunView::refresh);
    // Return calls run directly and so gets past a disabled button, which is why run checks the
    // input and the phase itself.
    connect(input_, &QLineEdit::returnPressed, this, &ToolRunView::run);

    if (tool_.name == QLatin1String("page_speed")) {
        auto* picker = new QLPicker(QStringLiteral("Check on"),
                                    {{QStringLiteral("Phone"), QStringLiteral("mobile")}, {QStringLiteral("Computer"), QStringLiteral("desktop")}},
                                    device_, holder);
        picker->setObjectName(QStringLiteral("tool.device"));
        picker->setMinimumHeight(52);
        // Only remembers the choice; it counts from the next run on. run passes device_ for every
        // tool, so one without this picker sends the member's initial value.
        connect(picker, &QLPicker::selectionChanged, this, [this](const QVariant& value) { device_ = value.toString(); });
        column->addWidget(picker);
    }

    column->addSpacing(16);
    runButton_ = new QLInkCapsuleButton(QStringLiteral("Run"), holder);
    runButton_->setObjectName(QStringLiteral("tool.run"));
    runButton_->setAccessibleName(QStringLiteral("Run"));
    runButton_->setControlSize(QLControlSize::large);
    runButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(runButton_, &QAbstractButton::clicked, this, &ToolRunView::run);
    column->addWidget(runButton_);
    failureLine_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, holder);
    failureLine_->setObjectName(QStringLiteral("tool.failure"));
    // The 8 above it come and go with the line.
    failureLine_->setContentsMargins(0, 8, 0, 0);
    column->addWidget(failureLine_);

    auto* answerHolder = new QWidget(holder);
    answerSlot_ = new QVBoxLayout(answerHolder);
    answerSlot_->setContentsMargins(0, 24, 0, 0);
    // Hidden, the holder takes no room, its top margin of 24 included. rebuildAnswer also reads
    // this hidden state to tell the first answer from a later one.
    answerHolder->hide();
    column->addWidget(answerHolder);

    pastNone_ = new QWidget(holder);
    auto* noneBox = new QVBoxLayout(pastNone_);
    noneBox->setContentsMargins(0, 24, 0, 0);
    auto* empty = new QLText(QStringLiteral("Your ") + pastWord() + QStringLiteral(" show here."), QLFont::footnote(), QLText::Tone::secondary, 0);
    empty->setObjectName(QStringLiteral("tool.past.none"));
    noneBox->addWidget(empty);
    column->addWidget(pastNone_);
    pastHeader_ = new QWidget(holder);
    auto* headerBox = new QVBoxLayout(pastHeader_);
    headerBox->setContentsMargins(0, 28, 0, 4);
    auto* header = new QLSectionHeader(QStringLiteral("Past ") + pastWord(), std::nullopt, {});
    header->setObjectName(QStringLiteral("tool.past.header"));
    headerBox->addWidget(header);
    column->addWidget(pastHeader_);
    pastRows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 0}, holder);
    column->addWidget(pastRows_);
    column->addStretch(1);

    // A run that ends after this page was left is stored by the account's runs; a page open on the same
    // tool picks it up.
    connect(&runs_, &ToolRuns::stored, this, [this](const QString& name) {
        // The signal carries a tool's name; one for another tool leaves this page's list alone.
        if (name != tool_.name) return;
        past_ = runs_.storedRuns(tool_.name);
        rebuildPast();
    });
    // Needs the button and the failure line built above. With the input still empty it disables
    // Run and hides the failure line.
    refresh();
    rebuildAnswer();
}

// The past list is filled here for the first time, not in the constructor, and is read anew each
// time the page comes back into view.
void ToolRunView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    past_ = runs_.storedRuns(tool_.name);
    rebuildPast();
}

QString ToolRunView::pastWord() const {
    return tool_.name == QLatin1String("website_audit") ? QStringLiteral("audits") : QStringLiteral("runs");
}

// Works out the button and the failure line from phase_, failure_ and the input, and runs on each
// edit and each phase change. Typing does not change the phase, so a failure stays readable while
// the subject is corrected and goes when the next run starts. An input of blanks only keeps Run
// disabled, as an empty one does.
void ToolRunView::refresh() {
    runButton_->setText(phase_ == Phase::loading ? QStringLiteral("Running") : QStringLiteral("Run"));
    runButton_->setAccessibleName(runButton_->text());
    runButton_->setEnabled(phase_ != Phase::loading && !trimBlanks(input_->text()).isEmpty());
    const bool failed = phase_ == Phase::failure && failure_;
    failureLine_->setText(failed ? *failure_ : QString());
    failureLine_->setAccessibleName(failureLine_->text());
    failureLine_->setVisible(failed);
}

void ToolRunView::run() {
    const QString subject = trimBlanks(input_->text());
    // Repeats the conditions that enable the button. The phase test lets one run at a time start
    // from this page.
    if (subject.isEmpty() || phase_ == Phase::loading) return;
    input_->clearFocus();
    // Must come before the coroutine below, which starts at once: if the run ended without
    // waiting, finish would set its phase first and a later loading phase would overwrite it.
    setPhase(Phase::loading);
    // The run itself belongs to the account's tool runs; this page only waits for it while it lives.
    [](QPointer<ToolRunView> self, ToolRuns* runs, QString tool, QString subject, QString device) -> QCoro::Task<> {
        // The tool, subject and device are the coroutine's own copies, so they stay valid even if
        // the page goes away during the wait. A failed run comes back as the QString alternative.
        std::variant<ToolRunRecord, QString> outcome = co_await runs->run(tool, subject, device);
        if (self) self->finish(std::move(outcome));
    }(this, &runs_, tool_.name, subject, device_);
}

// A failure changes only the phase and the message; the answer already shown and the past list
// stay as they are.
void ToolRunView::finish(std::variant<ToolRunRecord, QString> outcome) {
    if (auto* failure = std::get_if<QString>(&outcome)) {
        // Set before setPhase, because setPhase calls refresh, which reads it.
        failure_ = *failure;
        setPhase(Phase::failure);
        return;
    }
    // Read again so that the list works from the runs as they are stored now; rebuildPast then
    // leaves out the one being shown.
    past_ = runs_.storedRuns(tool_.name);
    shown_ = std::get<ToolRunRecord>(outcome);
    failure_.reset();
    setPhase(Phase::success);
    rebuildAnswer();
    rebuildPast();
}

void ToolRunView::setPhase(Phase phase) {
    // The success feedback plays when a run comes to succeed, and again when the next run leaves it.
    const bool wasSuccess = phase_ == Phase::success;
    phase_ = phase;
    // Compares success before and after: loading to success and success to loading differ and play
    // it, while loading to failure and failure to loading do not.
    if ((phase_ == Phase::success) != wasSuccess) kit_.haptics().success();
    refresh();
}

QWidget* ToolRunView::answerHolder() const { return answerSlot_->parentWidget(); }

QLMotion::Animation ToolRunView::answerMotion() { return QLMotion::spring(0.25, 1.0); }

// Puts a past run in the answer area; the run shown until now returns to the list if it is among
// the first ten others. The phase is left alone, so a run still under way goes on, and its success
// replaces this one. record may refer into a row that rebuildPast drops, so it is copied first and
// not used after.
void ToolRunView::showRun(const ToolRunRecord& record) {
    shown_ = record;
    rebuildAnswer();
    rebuildPast();
}

// Brings the answer area in line with shown_. answerId_ names the run that answer_ was built from,
// so a call for the same run keeps the widget and plays no motion.
void ToolRunView::rebuildAnswer() {
    QWidget* holder = answerSlot_->parentWidget();
    // Has to be read before setVisible below changes it. isVisibleTo the parent looks at the
    // holder's own hidden state, so it also works while the page itself is not on screen.
    const bool first = !holder->isVisibleTo(holder->parentWidget()) && shown_.has_value();
    holder->setVisible(shown_.has_value());
    // The answer of a run never changes: only another run's answer takes its place.
    if (answer_ && shown_ && shown_->id == answerId_) return;
    // The first answer fades in; another run's answer cross-fades with the one it replaces.
    const auto change = [this, holder] {
        // Clearing answer_ and answerId_ together keeps them from naming a retired widget; with no
        // shown run, both stay empty.
        if (answer_) retireWidget(answer_, holder);
        answer_ = nullptr;
        answerId_.clear();
        if (!shown_) return;
        answerId_ = shown_->id;
        answer_ = new ToolRunAnswer(*shown_, holder);
        answerSlot_->addWidget(answer_);
    };
    // The first answer is built before the holder fades in, so there is something to show. When
    // one answer replaces another, swap is given change itself to make the exchange. The last
    // branch serves the constructor's call, where nothing is shown yet.
    if (first) {
        change();
        QLTransition::arrive(holder, {}, answerMotion(), &kit_.lowPower());
    } else if (answer_ && shown_) {
        QLTransition::swap(holder, change, answerMotion(), &kit_.lowPower());
    } else {
        change();
    }
}

namespace {

// A kept run: its subject over its summary; opens its answer above the list.
class PastRow final : public ButtonRow {
public:
    explicit PastRow(QWidget* content) : ButtonRow(content) {}
    // Makes the widgets with empty texts; setRecord has to follow before the row says anything.
    static PastRow* make() {
        auto* content = new QWidget;
        content->setMinimumHeight(52);
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 12, 0, 12);
        line->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* subject = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 1, content);
        auto* summary = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 1, content);
        texts->addWidget(subject);
        texts->addWidget(summary);
        line->addLayout(texts, 1);
        // The chevron in the caption size, semibold, 4 from the top.
        auto* chevronColumn = new QVBoxLayout;
        chevronColumn->setContentsMargins(0, 4, 0, 0);
        chevronColumn->setSpacing(0);
        auto* chevron = new QLGlyph(SymbolName("chevron.right"), QLFont::caption(QFont::DemiBold).pixelSize(), false, content);
        chevron->setObjectName(QStringLiteral("tool.past.chevron"));
        chevron->setColor(Color::tertiary());
        chevronColumn->addWidget(chevron);
        chevronColumn->addStretch(1);
        line->addLayout(chevronColumn);
        auto* row = new PastRow(content);
        row->subject_ = subject;
        row->summary_ = summary;
        return row;
    }
    // Used for new and kept rows alike. The object name follows the place in the list, so when the
    // run at place 2 leaves, the row from place 3 is renamed to end in 2. The copy in record_ is
    // what a click opens.
    void setRecord(const ToolRunRecord& record, qsizetype place) {
        record_ = record;
        subject_->setText(record.subject);
        summary_->setText(record.summaryLine());
        button()->setObjectName(QStringLiteral("tool.past.") + QString::number(place));
        button()->setAccessibleName(record.subject);
        button()->setAccessibleDescription(record.summaryLine());
    }
    [[nodiscard]] const ToolRunRecord& record() const { return record_; }

private:
    ToolRunRecord record_;
    QLText* subject_ = nullptr;
    QLText* summary_ = nullptr;
};

}  // namespace

void ToolRunView::rebuildPast() {
    QList<ToolRunRecord> others;
    // The shown run is left out before counting: with 12 stored runs, one of them shown, the first
    // 10 of the other 11 are listed, in stored order.
    for (const ToolRunRecord& record : past_)
        if ((!shown_ || record.id != shown_->id) && others.size() < 10) others << record;
    // With no runs at all, only the hint shows. With one run that is also the shown one, both the
    // hint and the header are hidden, since the answer above already holds it.
    pastNone_->setVisible(others.isEmpty() && !shown_);
    pastHeader_->setVisible(!others.isEmpty());
    QStringList keys;
    for (const ToolRunRecord& record : others) keys << record.id;
    // Both functions hold others by reference, a local of this method, so they may be called only
    // while sync runs. The cast in the second one is right because every row in pastRows_ is made
    // by the first, as a PastRow.
    pastRows_->sync(
        keys,
        [this, &others](qsizetype i) -> QWidget* {
            PastRow* row = PastRow::make();
            row->setRecord(others[i], i);
            // Reads the row's record at the click, so a row renewed by a later sync opens its
            // current run; it does not capture others, which is gone by then.
            connect(row->button(), &QAbstractButton::clicked, this, [this, row] { showRun(row->record()); });
            return row;
        },
        [&others](QWidget* row, qsizetype i) { static_cast<PastRow*>(row)->setRecord(others[i], i); });
}
