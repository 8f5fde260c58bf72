/*
 * Shows the answered approvals day by day, newest day first, and lets a person take one back while
 * its record allows it. The first showing asks DoneStore to load, and the store's change signal
 * leads to render, which flattens the days into one list of titles and rows for the virtual
 * column. The column gets its widgets from makeEntry and showEntry, which set them from the record
 * and from what the page keeps by approval id: the phase of a take back and the service's words
 * about it. A take back runs as a coroutine that may outlast the page, and ends by writing the new
 * design into the store.
 */
#include "Quorlith/Inbox/InboxDoneView.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Stores/Approvals/ApprovalOutcome.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Inbox/DoneStore.h"
#include "Quorlith/Views/ApprovalRules.h"
#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The asking bot's face beside each answered approval.
constexpr int faceSize = 20;

}  // namespace

// The first time that can be read wins: the decision, then the decider's own time, then the
// creation. A record with none of them counts as answered now, so it lands under Today rather than
// being dropped.
QDateTime InboxDoneView::momentOf(const Approval& approval, const QDateTime& now) {
    if (const auto decided = parseISODate(approval.decidedAt)) return *decided;
    if (approval.design && approval.design->decider)
        if (const auto at = parseISODate(approval.design->decider->at)) return *at;
    if (const auto created = parseISODate(approval.createdAt)) return *created;
    return now;
}

// Days are days of the local clock: an answer at 23:30 UTC on 3 May stands under 4 May for a
// person two hours ahead. Only the days are sorted; within a day the approvals keep the order they
// came in.
QList<InboxDoneView::Section> InboxDoneView::daySections(const QList<Approval>& items, const QDateTime& now) {
    QList<QDate> days;
    QHash<QDate, QList<Approval>> byDay;
    for (const Approval& approval : items) {
        const QDate day = momentOf(approval, now).toLocalTime().date();
        // Asked before the next line, whose operator[] makes the day's entry; the other way round
        // no day would ever be listed.
        if (!byDay.contains(day)) days.append(day);
        byDay[day].append(approval);
    }
    std::stable_sort(days.begin(), days.end(), [](const QDate& a, const QDate& b) { return a > b; });
    QList<Section> sections;
    const QDate today = now.toLocalTime().date();
    for (const QDate& day : days) sections.append({dayTitle(day, today), byDay.value(day)});
    return sections;
}

QString InboxDoneView::dayTitle(const QDate& day, const QDate& today) {
    if (day == today) return QStringLiteral("Today");
    // The two near days are tested before the year, so on 1 January the day before is still
    // Yesterday, while 30 December is written with its year.
    if (day == today.addDays(-1)) return QStringLiteral("Yesterday");
    // Formatting needs a time as well as a date; noon stays clear of the clock changes that skip
    // midnight in some zones.
    const QDateTime noon(day, QTime(12, 0));
    if (day.year() == today.year()) return LocaleText::skeleton(noon, QStringLiteral("EEEEMMMMd"));
    return LocaleText::skeleton(noon, QStringLiteral("MMMMdy"));
}

QString InboxDoneView::statusLine(const Approval& approval) {
    // A line the design carries goes before anything worked out here. This is also how a finished
    // take back reaches the row, since runTakeBack stores its line in the design.
    if (approval.design && approval.design->auditLine) return *approval.design->auditLine;
    const std::optional<ApprovalOutcome> outcome = ApprovalOutcome::fromStatus(approval.status, std::nullopt);
    if (approval.design && approval.design->decider && approval.design->decider->name) {
        const auto& decider = *approval.design->decider;
        // The decider's own time is preferred to the record's. If neither can be read, the named
        // line is left out and the outcome's words below are used.
        std::optional<QDateTime> at = parseISODate(decider.at);
        if (!at) at = parseISODate(approval.decidedAt);
        // A person decided it: approved, or else skipped.
        if (at)
            return decisionAuditLine(approval.status == QLatin1String("approved") ? QStringLiteral("Approved") : QStringLiteral("Skipped"),
                                     decider.name, *at, decider.device);
    }
    // A status that gives no outcome still gets a line, so the row does not stand without one.
    if (!outcome) return QStringLiteral("Done");
    return outcome->words(parseISODate(approval.decidedAt));
}

// The most telling text wins: the question that was asked, then what the approval would do, then
// its plain title. The row's accessible name is taken from here too, so the two agree.
QString InboxDoneView::rowTitle(const Approval& approval) {
    if (approval.decision) return approval.decision->question;
    if (approval.design && approval.design->willDo) return *approval.design->willDo;
    return approval.title;
}

InboxDoneView::InboxDoneView(UiKit& kit, AppModel& model, ApprovalActions& actions, ChatClock& clock, API api, QList<Approval> fallback,
                             QWidget* parent)
    : QWidget(parent), kit_(kit), model_(model), actions_(actions), fallback_(std::move(fallback)),
      store_(std::make_unique<DoneStore>(std::move(api), &clock)) {
    setObjectName(QStringLiteral("done.page"));
    setWindowTitle(QStringLiteral("Done"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 4, 20, 0);
    bar->addStretch(1);
    auto* refreshButton = new QToolButton(this);
    refreshButton->setObjectName(QStringLiteral("done.refresh"));
    refreshButton->setText(QStringLiteral("Refresh"));
    refreshButton->setAccessibleName(QStringLiteral("Refresh"));
    refreshButton->setToolTip(QStringLiteral("Refresh (F5)"));
    refreshButton->setAutoRaise(true);
    connect(refreshButton, &QToolButton::clicked, this, &InboxDoneView::refresh);
    bar->addWidget(refreshButton);
    outer->addLayout(bar);

    const ScrollColumn scrolled =
        makeScrollColumn(this, {.margins = {20, 8, 20, 120}, .spacing = 32, .maximumWidth = 680, .place = ScrollColumnLook::Place::centred});
    QScrollArea* scroll = scrolled.area;
    scroll->setObjectName(QStringLiteral("done.scroll"));
    content_ = scrolled.content;
    QVBoxLayout* column = scrolled.column;
    outer->addWidget(scroll, 1);
    // Scrolling is one way to reach the next read; render starts the same check for a list too
    // short to scroll.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &InboxDoneView::moreCameIntoView);

    // Made once; what shows follows the store.
    // A spinner draws across its whole box: the room around it is its holder's.
    const auto spinnerLine = [this, column](qreal side, int above, int below, const QString& name) {
        auto* holder = new QWidget(content_);
        auto* line = new QVBoxLayout(holder);
        line->setContentsMargins(0, above, 0, below);
        auto* spinner = new QLSpinner(holder, side);
        spinner->setAccessibleName(name);
        line->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addWidget(holder);
        return holder;
    };
    loading_ = spinnerLine(20, 40, 0, QStringLiteral("Loading"));
    loading_->setObjectName(QStringLiteral("done.loading"));
    empty_ = new QLText(emptyText, QLFont::subheadline(), QLText::Tone::secondary, 0, content_);
    empty_->setObjectName(QStringLiteral("done.empty"));
    column->addWidget(empty_);
    tryAgain_ = new QLTextButton(QStringLiteral("Try again"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)}, content_);
    tryAgain_->setObjectName(QStringLiteral("done.tryAgain"));
    connect(tryAgain_, &QAbstractButton::clicked, this, &InboxDoneView::refresh);
    column->addWidget(tryAgain_, 0, Qt::AlignLeft);
    rows_ = new VirtualColumn(VirtualColumn::Look{.estimatedHeight = 64}, content_);
    rows_->setObjectName(QStringLiteral("done.rows"));
    rows_->setAccessibleName(QStringLiteral("Done"));
    column->addWidget(rows_);
    more_ = spinnerLine(16, 12, 12, QStringLiteral("Loading more"));
    more_->setObjectName(QStringLiteral("done.more"));
    moreFailed_ = new QWidget(content_);
    moreFailed_->setObjectName(QStringLiteral("done.moreFailed"));
    auto* failedLine = new QHBoxLayout(moreFailed_);
    failedLine->setContentsMargins(0, 0, 0, 0);
    failedLine->setSpacing(12);
    moreFailedText_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, moreFailed_);
    failedLine->addWidget(moreFailedText_, 1);
    auto* moreAgain = new QLTextButton(QStringLiteral("Try again"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)}, moreFailed_);
    moreAgain->setObjectName(QStringLiteral("done.moreAgain"));
    // Asks only for the further part that failed, while the other "Try again" runs the full load.
    connect(moreAgain, &QAbstractButton::clicked, this, [this] { store_->tryMoreAgain(); });
    failedLine->addWidget(moreAgain);
    moreFailed_->hide();
    column->addWidget(moreFailed_);
    column->addStretch(1);

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 counts only while the focus is on this page or inside it, so it does not compete with the
    // F5 of another page in the same window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &InboxDoneView::refresh);
    connect(store_.get(), &DoneStore::changed, this, &InboxDoneView::render);
    // Drawn once by hand, because the parts above are made visible: without this the empty text
    // and "Try again" would stand beside the spinner until the store's first change.
    render();
}

// Defined here because deleting the store through its unique_ptr needs the complete DoneStore
// type.
InboxDoneView::~InboxDoneView() = default;

std::optional<QString> InboxDoneView::said(const QString& id) const {
    // Tells "nothing was said" from an empty text, which value() alone would return for both.
    if (!said_.contains(id)) return std::nullopt;
    return said_.value(id);
}

void InboxDoneView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again whenever the page returns to view. The flag keeps this to one load,
    // and a later one is left to Refresh.
    if (!asked_ && !store_->loaded()) {
        asked_ = true;
        store_->load(fallback_);
    }
}

void InboxDoneView::refresh() { store_->load(fallback_); }

void InboxDoneView::moreCameIntoView() {
    // A spinner that is hidden, or on a page that is not showing, asks for nothing; nor does one
    // at the end of the list or during a read.
    if (!more_->isVisible() || !store_->next() || store_->loading()) return;
    // A QScrollArea holds its content inside a viewport, so the area is two parents up. If the
    // content were wrapped once more, the cast would give null and scrolling would load nothing.
    auto* scroll = qobject_cast<QScrollArea*>(content_->parentWidget() ? content_->parentWidget()->parentWidget() : nullptr);
    if (!scroll) return;
    const QPoint at = more_->mapTo(content_, QPoint(0, 0));
    const int bottom = scroll->verticalScrollBar()->value() + scroll->viewport()->height();
    // Both values are in the content's coordinates. Scrolled to 900 in a viewport 600 high, the
    // bottom edge is at 1500: a spinner whose top is at 1480 starts the read, one at 1510 waits.
    if (at.y() <= bottom) store_->loadMore();
}

void InboxDoneView::takeBack(const Approval& approval) {
    // Set and drawn before the request goes out: the loading phase disables the button, so a
    // second click cannot send the same take back again.
    phase_.insert(approval.id, QLButtonPhase::loading());
    render();
    // A QCoro task starts at once and runs on after the returned object is dropped, so nothing has
    // to hold it.
    runTakeBack(QPointer<InboxDoneView>(this), &actions_, approval);
}

// The approval is taken by value because the coroutine outlives the caller's reference, and the
// page through a QPointer because it may be closed during the wait.
QCoro::Task<> InboxDoneView::runTakeBack(QPointer<InboxDoneView> view, ApprovalActions* actions, Approval approval) {
    const ApprovalActions::ReverseResult result = co_await actions->reverse(approval.id);
    // Nothing of the page may be touched between the wait and this check.
    if (!view) co_return;
    if (result.problem) {
        // The phase carries the sentence that showRow puts in red under the row. As it is no
        // longer loading, the button can be pressed again.
        view->phase_.insert(approval.id, QLButtonPhase::failure(*result.problem));
        view->kit_.haptics().error();
        view->render();
        co_return;
    }
    // The approval as it is held now (a refresh may have changed it).
    Approval current = approval;
    for (const Approval& held : view->store_->items())
        if (held.id == approval.id) {
            current = held;
            break;
        }
    // The service's new design is preferred, then the one held, then a blank one, so there is
    // always a design to carry the new line.
    ApprovalDesign base = result.design ? *result.design : current.design ? *current.design : ApprovalDesign{};
    // Kept for comparison: an answer that repeats the old audit line says nothing about the take
    // back, and a "Taken back" line with the present time is made instead.
    const std::optional<QString> oldLine = current.design ? current.design->auditLine : std::nullopt;
    QString line;
    if (base.auditLine && base.auditLine != oldLine)
        line = *base.auditLine;
    else
        line = decisionAuditLine(QStringLiteral("Taken back"), std::nullopt, QDateTime::currentDateTime(), std::nullopt);
    base.auditLine = line;
    // Without its take-back part the design offers nothing more, and showRow hides the button.
    base.takeBack.reset();
    // The row already shows the audit line, so it is cut from the service's words. With the line
    // "Taken back" and the words "Taken back The post is hidden.", "The post is hidden." is kept;
    // words equal to the line add nothing and clear what was kept.
    if (result.words && *result.words != line) {
        QString words = *result.words;
        words.remove(line + QLatin1Char(' '));
        view->said_.insert(approval.id, words);
    } else {
        view->said_.remove(approval.id);
    }
    // The words and the phase are in place before the store changes, because its signal leads
    // straight to render, which reads both.
    view->phase_.insert(approval.id, QLButtonPhase::success());
    view->kit_.haptics().impact(Haptics::Impact::Light, 1.0);
    // The store announces the new design, which draws the list again.
    view->store_->replaceDesign(approval.id, base);
    view->render();
}

void InboxDoneView::render() {
    const DoneStore& store = *store_;
    const bool none = store.items().isEmpty();
    // With no items, one of two things shows: the spinner before the first load has ended, or a
    // text after it. "Try again" joins the text only when there is a problem. Once there are items
    // all three are hidden, even if the store holds a problem.
    loading_->setVisible(none && !store.loaded());
    empty_->setText(store.problem().value_or(emptyText));
    empty_->setVisible(none && store.loaded());
    tryAgain_->setVisible(none && store.loaded() && store.problem());

    // A title per day, kept by its title, and under it a row per approval, kept by id.
    QList<Entry> entries;
    // The present time is read at each render, so after midnight the titles move on with the next
    // one.
    for (const Section& section : daySections(store.items(), QDateTime::currentDateTime())) {
        // `first` means the first title of the whole list here, and the first approval of its day
        // on the next line. Two days with two approvals and one give true, true, false, then
        // false, true.
        entries.append(Entry{section.title, std::nullopt, entries.isEmpty()});
        for (qsizetype i = 0; i < section.items.size(); ++i) entries.append(Entry{section.title, section.items.at(i), i == 0});
    }
    // The "day:" prefix keeps the titles' keys apart from approval ids, which share the one list.
    // The last two functions make an entry's widget and set it.
    rows_->setItems(
        entries,
        [](const Entry& entry) -> QString { return entry.approval ? entry.approval->id : QStringLiteral("day:") + entry.day; },
        [](const Entry& entry) { return entry.approval ? rowTitle(*entry.approval) : entry.day; },
        [this](const Entry& entry) { return makeEntry(entry); }, [this](QWidget* widget, const Entry& entry) { showEntry(widget, entry); });

    // The end of the list: a spinner while more can be read, or why it could not with "Try again".
    const bool failed = store.next() && store.moreProblem();
    moreFailedText_->setText(store.moreProblem().value_or(QString()));
    moreFailed_->setVisible(failed);
    // After a failed read the spinner comes back only while the store is loading; with nothing
    // further to read, neither the spinner nor the failure shows.
    more_->setVisible(store.next().has_value() && (!store.moreProblem() || store.loading()));
    // A list shorter than the page never scrolls, so the check has to start here. It waits for the
    // event loop because the new rows may not be laid out yet, and the spinner's place would be
    // out of date.
    if (store.next() && !store.moreWaiting()) QTimer::singleShot(0, this, &InboxDoneView::moreCameIntoView);
}

QWidget* InboxDoneView::makeEntry(const Entry& entry) {
    if (entry.approval) {
        // Counts approval rows only, not day titles.
        ++rowsMade_;
        QWidget* row = makeRow(*entry.approval);
        // A new widget is set by the same code as a kept one, so the two cannot drift apart.
        showEntry(row, entry);
        return row;
    }
    // A day's title: 32 above it (none above the first), 12 under it.
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("done.day"));
    auto* line = new QVBoxLayout(holder);
    line->setSpacing(0);
    line->addWidget(new QLSectionHeader(entry.day, std::nullopt, {}, holder));
    showEntry(holder, entry);
    return holder;
}

void InboxDoneView::showEntry(QWidget* widget, const Entry& entry) {
    if (!entry.approval) {
        // Only the space can change on a kept title, as its words are its key: a day that was
        // first needs its 32 above once a newer day comes in.
        widget->layout()->setContentsMargins(0, entry.first ? 0 : 32, 0, 12);
        return;
    }
    // Hairlines between the approvals of a day, none above its first.
    widget->findChild<QWidget*>(QStringLiteral("done.divider"))->setVisible(!entry.first);
    showRow(widget, *entry.approval);
}

// One answered approval: the bot's face, what was asked, how it ended, what the service said on a take
// back, a failure of one, and "Take back" while the service allows it. Its parts are made once and
// set from the approval by showRow.
QWidget* InboxDoneView::makeRow(const Approval& approval) {
    auto* row = new QWidget;
    // showEntry and showRow find these parts again by object name and use them without a null
    // check, so a name must be changed in both places. Some names end in the approval's id, which
    // ties a row to that one approval for its whole life.
    row->setObjectName(QStringLiteral("done.row.") + approval.id);
    auto* outer = new QVBoxLayout(row);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* divider = new QLRowDivider(36, row);
    divider->setObjectName(QStringLiteral("done.divider"));
    outer->addWidget(divider);
    auto* rowColumn = new QVBoxLayout;
    rowColumn->setContentsMargins(0, 10, 0, 10);
    rowColumn->setSpacing(6);
    outer->addLayout(rowColumn);
    // The first line stands on the title's first baseline: the face's foot on it.
    const int titleBaseline = QFontMetrics(QLFont::body()).ascent();
    auto* first = new QHBoxLayout;
    first->setSpacing(12);
    auto* faceColumn = new QVBoxLayout;
    // One of the two top margins is zero. With an ascent of 14 the face stays at the top and the
    // texts move down 6; with 24 the face moves down 4 and the texts stay.
    faceColumn->setContentsMargins(0, std::max(0, titleBaseline - faceSize), 0, 0);
    faceColumn->addWidget(new BotView(kit_, BotViewInput{}, row), 0, Qt::AlignTop);
    faceColumn->addStretch(1);
    first->addLayout(faceColumn);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, std::max(0, faceSize - titleBaseline), 0, 0);
    texts->setSpacing(3);
    auto* title = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, row);
    title->setObjectName(QStringLiteral("done.title"));
    texts->addWidget(title);
    auto* line = new QLText(QString(), QLFont::monospacedDigits(QLFont::footnote()), QLText::Tone::secondary, 0, row);
    line->setObjectName(QStringLiteral("done.line.") + approval.id);
    texts->addWidget(line);
    auto* saidLine = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, row);
    saidLine->setObjectName(QStringLiteral("done.said.") + approval.id);
    texts->addWidget(saidLine);
    auto* problem = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, row);
    problem->setObjectName(QStringLiteral("done.problem.") + approval.id);
    texts->addWidget(problem);
    first->addLayout(texts, 1);
    rowColumn->addLayout(first);

    auto* back = new QWidget(row);
    back->setObjectName(QStringLiteral("done.back"));
    auto* backLine = new QHBoxLayout(back);
    // The face's 20 and the 12 beside it, so the button starts under the title.
    backLine->setContentsMargins(32, 0, 0, 0);
    backLine->setSpacing(10);
    const QLTextButtonStyle backStyle{false, QLFont::subheadline(QFont::DemiBold)};
    auto* button = new QLTextButton(QStringLiteral("Take back"), backStyle, back);
    button->setObjectName(QStringLiteral("done.takeBack.") + approval.id);
    // The click keeps the id, not the record, and looks up what the store holds at that moment,
    // since a refresh may have replaced it. An approval no longer held is left alone.
    const QString id = approval.id;
    connect(button, &QAbstractButton::clicked, this, [this, id] {
        for (const Approval& held : store_->items())
            if (held.id == id) {
                takeBack(held);
                return;
            }
    });
    backLine->addWidget(button, 0, Qt::AlignTop);
    // On the button's first baseline: its words stand centred in its height.
    const QFontMetricsF buttonMetrics(backStyle.font);
    // For a button 44 high, a font 18 high and an ascent of 14, the baseline is at 13 + 14 = 27; a
    // footnote ascent of 11 then puts the words 16 down.
    const qreal buttonBaseline = (QLTextButton::minimumHeight - std::ceil(buttonMetrics.height())) / 2 + buttonMetrics.ascent();
    auto* backWords = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 2, back);
    backWords->setObjectName(QStringLiteral("done.backLine"));
    backWords->setContentsMargins(0, std::max(0, qRound(buttonBaseline - QFontMetricsF(QLFont::footnote()).ascent())), 0, 0);
    backLine->addWidget(backWords, 1, Qt::AlignTop);
    rowColumn->addWidget(back);
    return row;
}

QLMotion::Animation InboxDoneView::auditAnimation() { return QLMotion::spring(0.24, 0.82); }

void InboxDoneView::showRow(QWidget* row, const Approval& approval) {
    row->setAccessibleName(rowTitle(approval));
    BotViewInput face;
    // If the model does not know the bot, the main bot's look stands in, though the key below
    // still comes from the approval's own agent id.
    if (const auto bot = model_.agent(approval.agentId))
        face.look = model_.lookForKey(bot->roleKey(), approval.agentId);
    else
        face.look = model_.mainBotLook();
    face.key = approval.agentId + QStringLiteral(".done");
    face.size = faceSize;
    face.animated = false;
    auto* view = row->findChild<BotView*>();
    // The face is given its input again only when something differs, so a render that changes
    // nothing leaves it alone. `animated` is not compared, as it is false for every row here.
    if (!(view->input().look == face.look) || view->input().key != face.key || view->input().size != face.size) view->setInput(face);
    row->findChild<QLText*>(QStringLiteral("done.title"))->setText(rowTitle(approval));
    // A new audit line (a take back) comes in as a change of its words, on the audit spring.
    auto* line = row->findChild<QLText*>(QStringLiteral("done.line.") + approval.id);
    const QString lineText = statusLine(approval);
    // A line that is still empty belongs to a row just made, so its text is put in without motion.
    if (line->text().isEmpty()) line->setText(lineText);
    else if (line->text() != lineText)
        QLTransition::swap(line, [line, lineText] { line->setText(lineText); }, auditAnimation(), &kit_.lowPower());
    auto* saidLine = row->findChild<QLText*>(QStringLiteral("done.said.") + approval.id);
    const auto words = said(approval.id);
    saidLine->setText(words.value_or(QString()));
    saidLine->setVisible(words.has_value());
    const QLButtonPhase phase = this->phase(approval.id);
    auto* problem = row->findChild<QLText*>(QStringLiteral("done.problem.") + approval.id);
    // The problem lasts as long as the failure phase: pressing "Take back" again sets loading,
    // which clears it.
    const bool failed = phase.is(QLButtonPhase::Case::failure);
    problem->setText(failed ? phase.sentence() : QString());
    problem->setVisible(failed);

    auto* back = row->findChild<QWidget*>(QStringLiteral("done.back"));
    // Both are needed: a design that still offers a take back, and a store that is not showing its
    // fallback list.
    const bool offersBack = approval.design && approval.design->takeBack && !store_->fallback();
    back->setVisible(offersBack);
    // The code below reads the design's take-back part without a check, so it must stay after this
    // return.
    if (!offersBack) return;
    const auto& takeBack = *approval.design->takeBack;
    const bool loading = phase.is(QLButtonPhase::Case::loading);
    auto* button = back->findChild<QLTextButton*>(QStringLiteral("done.takeBack.") + approval.id);
    // The service may name the button; the plain words are used when it does not. While the
    // request runs the label says so and the button is disabled.
    button->setText(loading ? QStringLiteral("Taking back") : takeBack.label.value_or(QStringLiteral("Take back")));
    button->setAccessibleDescription(takeBack.line.value_or(QString()));
    button->setEnabled(!loading);
    auto* backWords = back->findChild<QLText*>(QStringLiteral("done.backLine"));
    backWords->setText(takeBack.line.value_or(QString()));
    backWords->setVisible(takeBack.line.has_value());
}

#include "moc_InboxDoneView.cpp"
