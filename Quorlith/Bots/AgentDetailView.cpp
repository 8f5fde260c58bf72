/*
 * Shows one bot's page: a bar, a header with its face and state, its figures, and a picker over
 * several panes. Two sources feed it: the app model, whose changes rebuild the header and menu,
 * and the thread detail from the service, which load() fetches for the panes and the error area.
 * Showing the page, refreshing, retrying and answering an approval all lead to load(). The rebuild
 * methods derive what shows from the current members, so other code changes a member first and
 * then calls the matching one. Requests are coroutines that may outlive the page, so each checks a
 * guarded pointer after waiting.
 */
#include "Quorlith/Bots/AgentDetailView.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Bots/AgentApprovalsPane.h"
#include "Quorlith/Bots/AgentFigures.h"
#include "Quorlith/Bots/AgentFiguresGrid.h"
#include "Quorlith/Bots/AgentLogsPane.h"
#include "Quorlith/Bots/AgentNotesPane.h"
#include "Quorlith/Bots/BarButton.h"
#include "Quorlith/Bots/BotLookSheet.h"
#include "Quorlith/Bots/StatusDot.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLSegmentTab.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/ExternalLink.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Bots/BotIdentityOps.h"
#include "Quorlith/Stores/Bots/BotRequests.h"
#include "Quorlith/Views/ErrorRow.h"
#include "Quorlith/Views/QLTips.h"
#include "Quorlith/Views/SpiritPane.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using BotRequests::requestTimeout;

QLText* centredText(const QFont& font, QLText::Tone tone, QWidget* parent) {
    auto* text = new QLText(QString(), font, tone, 0, parent);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return text;
}

}  // namespace

// The titles also end the object names of the picker's buttons, so changing one here renames its
// button too.
QString AgentDetailView::paneTitle(Pane pane) {
    switch (pane) {
    case Pane::logs: return QStringLiteral("Logs");
    case Pane::approvals: return QStringLiteral("Approval history");
    case Pane::notes: return QStringLiteral("Notes");
    case Pane::spirit: return QStringLiteral("Spirit");
    }
    // Reached only by a value outside the four panes.
    return {};
}

AgentDetailView::AgentDetailView(AccountSession& account, UiKit& kit, Router& router, QString agentId, Pane first, QWidget* parent)
    : QWidget(parent),
      account_(account),
      kit_(kit),
      model_(account.model()),
      features_(account.features()),
      router_(router),
      api_(account.api()),
      agentId_(std::move(agentId)),
      pane_(first) {
    setObjectName(QStringLiteral("bot.detail"));
    // Must come first: the handlers and rebuild methods below use the widgets it makes without
    // testing them for null. Nothing is fetched here; the first load waits for the page to be
    // shown.
    setupContent();
    // Names, looks, the main bot and the list itself can change while the screen shows.
    connect(&model_, &AppModel::changed, this, [this] {
        rebuildHeader();
        rebuildMenu();
    });
    // The spirit segment comes and goes with what the service is known to offer.
    connect(&features_, &ServerFeatures::changed, this, [this] { setPane(pane_); });
    rebuildHeader();
    rebuildMenu();
    rebuildPanes();
    rebuildError();
}

AgentDetailView::~AgentDetailView() = default;

// Looked up afresh on each call, because the model can drop or change the bot while the page is
// open. Callers must handle an empty result.
std::optional<Agent> AgentDetailView::agent() const { return model_.agent(agentId_); }

QString AgentDetailView::title() const {
    const auto bot = agent();
    return bot ? model_.displayName(*bot) : QStringLiteral("Bot");
}

QList<AgentDetailView::Pane> AgentDetailView::offeredPanes() const {
    QList<Pane> panes{Pane::logs, Pane::approvals, Pane::notes};
    if (spiritOffered()) panes.append(Pane::spirit);
    return panes;
}

// Only a feature reported as missing hides the pane; otherwise it counts as offered.
bool AgentDetailView::spiritOffered() const { return !features_.isMissing(ServerFeatures::Feature::spirit); }

// Buttons are found by the pane's integer value, so setupContent() must append them in the order
// of the enum. A value out of range gives null.
QAbstractButton* AgentDetailView::paneButton(Pane pane) const { return paneButtons_.value(int(pane)); }

// Runs once, from the constructor. Lines that depend on the bot or on a request are made here with
// their fixed settings, and rebuildHeader() later fills, shows or hides them.
void AgentDetailView::setupContent() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The bar: back, the title, refresh and the menu.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(6);
    auto* back = barButton("chevron.left", QStringLiteral("Back"), {}, this, QStringLiteral("Back (Esc)"));
    back->setObjectName(QStringLiteral("bot.back"));
    connect(back, &QToolButton::clicked, this, &AgentDetailView::closeRequested);
    bar->addWidget(back);
    titleText_ = new QLText(QString(), QLFont::headline(), QLText::Tone::primary, 1, this);
    titleText_->setObjectName(QStringLiteral("bot.title"));
    // The stretch gives the title the spare width and so holds refresh and the menu at the far
    // edge.
    bar->addWidget(titleText_, 1);
    auto* refresh = barButton("arrow.clockwise", QStringLiteral("Refresh"), {}, this, QStringLiteral("Refresh (F5)"));
    refresh->setObjectName(QStringLiteral("bot.refresh"));
    connect(refresh, &QToolButton::clicked, this, &AgentDetailView::startLoad);
    bar->addWidget(refresh);
    menuButton_ = barMenuButton("ellipsis", QStringLiteral("More"), QStringLiteral("bot.more"), this);
    menu_ = new QMenu(menuButton_);
    menu_->setObjectName(QStringLiteral("bot.menu"));
    menuButton_->setPopup(menu_);
    bar->addWidget(menuButton_);
    outer->addLayout(bar);

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // The key works only while the focus is in this page or one of its children, so it does not
    // load this page from elsewhere in the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &AgentDetailView::startLoad);

    // The controls on the page take the keyboard; the page itself only scrolls.
    const ScrollColumn scrolled =
        makeScrollColumn(this, {.margins = {16, 0, 16, 24}, .spacing = 20, .horizontalBar = Qt::ScrollBarAlwaysOff});
    scroll_ = scrolled.area;
    scroll_->setObjectName(QStringLiteral("bot.scroll"));
    QWidget* content = scrolled.content;
    QVBoxLayout* stack = scrolled.column;

    // The header: face, Rename and Change look, name, problems, job, state, set-up and removal lines.
    auto* header = new QWidget(content);
    header->setObjectName(QStringLiteral("bot.header"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 16, 0, 0);
    headerLayout->setSpacing(10);
    // Size and behaviour are settled here for good. The key and look are only a start:
    // rebuildHeader() replaces them once the bot is found in the model.
    BotViewInput face;
    face.size = 112;
    face.animated = true;
    face.tappable = true;
    face.playful = true;
    face.key = agentId_;
    face.look = model_.mainBotLook();
    face_ = new BotView(kit_, face, header);
    headerLayout->addWidget(face_, 0, Qt::AlignHCenter);

    headerButtons_ = new QWidget(header);
    auto* buttons = new QHBoxLayout(headerButtons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    // Two glass capsules at the small control size, each its title after its symbol.
    const auto glassButton = [this](const QString& title, SymbolName symbol) {
        auto* button = new QLCapsuleButton(QLCapsuleButton::Look::glass, title, headerButtons_);
        button->setControlSize(QLControlSize::small);
        button->setFont(QLFont::subheadline(QFont::Medium));
        button->setSymbol(symbol);
        return button;
    };
    auto* rename = glassButton(QStringLiteral("Rename"), SymbolName("pencil"));
    rename->setObjectName(QStringLiteral("bot.rename"));
    connect(rename, &QAbstractButton::clicked, this, &AgentDetailView::openRename);
    auto* look = glassButton(QStringLiteral("Change look"), SymbolName("paintpalette"));
    look->setObjectName(QStringLiteral("bot.changeLook"));
    connect(look, &QAbstractButton::clicked, this, &AgentDetailView::changeLook);
    buttons->addStretch(1);
    buttons->addWidget(rename);
    buttons->addWidget(look);
    buttons->addStretch(1);
    headerLayout->addWidget(headerButtons_);

    name_ = centredText(QLFont::title2(QFont::Bold), QLText::Tone::primary, header);
    name_->setObjectName(QStringLiteral("bot.name"));
    headerLayout->addWidget(name_);
    renameProblemText_ = centredText(QLFont::footnote(), QLText::Tone::primary, header);
    renameProblemText_->setObjectName(QStringLiteral("bot.renameProblem"));
    renameProblemText_->setColor(Color::caution());
    headerLayout->addWidget(renameProblemText_);
    job_ = centredText(QLFont::subheadline(), QLText::Tone::secondary, header);
    job_->setObjectName(QStringLiteral("bot.job"));
    headerLayout->addWidget(job_);
    statusSlot_ = new QWidget(header);
    statusSlot_->setObjectName(QStringLiteral("bot.status"));
    auto* statusLayout = new QHBoxLayout(statusSlot_);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    // The two stretches centre the status dot, which rebuildHeader() inserts between them at index
    // 1.
    statusLayout->addStretch(1);
    statusLayout->addStretch(1);
    headerLayout->addWidget(statusSlot_);
    setUp_ = centredText(QLFont::footnote(), QLText::Tone::secondary, header);
    setUp_->setObjectName(QStringLiteral("bot.setUp"));
    setUp_->setText(setUpLine);
    headerLayout->addWidget(setUp_);
    removingRow_ = new QWidget(header);
    removingRow_->setObjectName(QStringLiteral("bot.removing"));
    auto* removing = new QHBoxLayout(removingRow_);
    removing->setContentsMargins(0, 0, 0, 0);
    removing->setSpacing(6);
    removing->addStretch(1);
    removing->addWidget(new QLSpinner(removingRow_));
    removing->addWidget(new QLText(QStringLiteral("Removing"), QLFont::footnote(), QLText::Tone::primary, 1, removingRow_));
    removing->addStretch(1);
    headerLayout->addWidget(removingRow_);
    removeProblemText_ = centredText(QLFont::footnote(), QLText::Tone::primary, header);
    removeProblemText_->setObjectName(QStringLiteral("bot.removeProblem"));
    removeProblemText_->setColor(Color::caution());
    headerLayout->addWidget(removeProblemText_);
    stack->addWidget(header);

    figures_ = new AgentFiguresGrid(content);
    stack->addWidget(figures_);

    // The pane picker: one checkable button per offered pane; setPane keeps exactly one checked.
    auto* picker = new QHBoxLayout;
    picker->setSpacing(0);
    // Every pane gets its button; the spirit's shows only while it is offered (see setPane).
    for (Pane pane : {Pane::logs, Pane::approvals, Pane::notes, Pane::spirit}) {
        auto* button = new QLSegmentTab(paneTitle(pane), content);
        button->setObjectName(QStringLiteral("bot.pane.") + paneTitle(pane));
        button->setAccessibleDescription(QStringLiteral("Section"));
        picker->addWidget(button, 1);
        paneButtons_.append(button);
        // The pane is captured by value, because the loop variable is gone by the time of a click.
        connect(button, &QAbstractButton::clicked, this, [this, pane] { setPane(pane); });
    }
    stack->addLayout(picker);

    panes_ = new QWidget(content);
    auto* panesLayout = new QVBoxLayout(panes_);
    panesLayout->setContentsMargins(0, 0, 0, 0);
    logs_ = new AgentLogsPane(panes_);
    const ApprovalCardNeeds needs{kit_, model_, router_, account_.approvals(), account_.clock(),
                                  [](QUrl link) { openExternalLink(link); }};
    // Loading again after a card is done brings the approval back with its new status, which moves
    // it from the cards to the rows.
    approvals_ = new AgentApprovalsPane(needs, [this] { startLoad(); }, panes_);
    // Hands the notes pane a task it can wait on, so it can tell when the reload has ended. If the
    // page is gone it gets a task that finishes at once. The inner lambda captures nothing on
    // purpose: its closure is a temporary, and a coroutine must not reach into captures that no
    // longer exist.
    notes_ = new AgentNotesPane(api_, agentId_, [self = QPointer<AgentDetailView>(this)]() -> QCoro::Task<> {
        return self ? self->load() : []() -> QCoro::Task<> { co_return; }();
    }, panes_);
    // Named after the bot once the header knows it (rebuildHeader); it loads whenever it comes on screen.
    spirit_ = new SpiritPane(api_, agentId_, QStringLiteral("This bot"), account_.context().preferences(), panes_);
    spirit_->setVisible(false);
    panesLayout->addWidget(logs_);
    panesLayout->addWidget(approvals_);
    panesLayout->addWidget(notes_);
    panesLayout->addWidget(spirit_);
    stack->addWidget(panes_);

    errorArea_ = new QWidget(content);
    errorArea_->setObjectName(QStringLiteral("bot.errorArea"));
    errorLayout_ = new QVBoxLayout(errorArea_);
    errorLayout_->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(errorArea_);
    stack->addStretch(1);

    outer->addWidget(scroll_, 1);
    // Comes last because it touches every picker button and all four panes.
    setPane(pane_);
}

// The one place that switches panes; the panes stay alive while hidden and keep their state.
// Checking a button from code does not emit clicked, so this does not call itself through the
// picker.
void AgentDetailView::setPane(Pane pane) {
    pane_ = pane;
    for (qsizetype i = 0; i < paneButtons_.size(); ++i) paneButtons_.at(i)->setChecked(i == int(pane));
    logs_->setVisible(pane == Pane::logs);
    approvals_->setVisible(pane == Pane::approvals);
    notes_->setVisible(pane == Pane::notes);
    // Read again on each call, so the features handler only has to repeat the current pane to
    // bring the spirit button up to date.
    const bool spirit = spiritOffered();
    if (QAbstractButton* button = paneButton(Pane::spirit)) button->setVisible(spirit);
    spirit_->setVisible(pane == Pane::spirit && spirit);
}

// Can be run at any time and as often as needed. It reads the bot from the model and the rename
// and removal state from the members, so callers set renameProblem_, removeProblem_ or removeBusy_
// before calling it.
void AgentDetailView::rebuildHeader() {
    const auto bot = agent();
    titleText_->setText(title());
    // Starts from what the face has now, so its size and its animated, tappable and playful
    // settings survive; only look and key are replaced.
    BotViewInput input = face_->input();
    if (bot) {
        input.look = model_.lookForKey(bot->roleKey(), bot->id);
        input.key = bot->roleKey();
    } else {
        // An unlisted bot still gets a face: the main bot's look, keyed by the id the page was
        // opened with.
        input.look = model_.mainBotLook();
        input.key = agentId_;
    }
    // The model reports many kinds of change; the face is handed new input only when its look or
    // key really differs.
    if (!(input.look == face_->input().look) || input.key != face_->input().key) face_->setInput(input);
    headerButtons_->setVisible(bot.has_value());
    name_->setText(title());
    spirit_->setBotName(bot ? model_.displayName(*bot) : QStringLiteral("This bot"));
    renameProblemText_->setVisible(renameProblem_.has_value());
    renameProblemText_->setText(renameProblem_.value_or(QString()));
    // A job that is absent and one that is empty both hide the line, so no blank gap is left in
    // the header.
    const bool hasJob = bot && bot->job && !bot->job->isEmpty();
    job_->setVisible(hasJob);
    job_->setText(hasJob ? *bot->job : QString());
    statusSlot_->setVisible(bot.has_value());
    if (bot) {
        const bool made = StatusDot::madeByUser(*bot);
        // The dot is replaced only when the state it shows would change. Deleting the old one also
        // takes it out of the layout, so index 1 lies between the two stretches again. The first
        // time there is no old dot, and deleting null does nothing.
        if (!status_ || status_->shown() != StatusDot::state(bot->status, made)) {
            delete status_;
            status_ = new StatusDot(bot->status, made, statusSlot_);
            static_cast<QHBoxLayout*>(statusSlot_->layout())->insertWidget(1, status_);
        }
    }
    // The words never change; only whether the line shows depends on the bot having been made by
    // the user.
    setUp_->setVisible(bot && StatusDot::madeByUser(*bot));
    removingRow_->setVisible(removeBusy_);
    removeProblemText_->setVisible(removeProblem_.has_value());
    removeProblemText_->setText(removeProblem_.value_or(QString()));
    figures_->setVisible(bot.has_value());
    if (bot) figures_->present(*bot);
}

void AgentDetailView::rebuildMenu() {
    // The menu's entries are made once and follow the bot: the menu may be open while the model
    // changes, and its entries must stay the ones under the pointer.
    if (!talkItem_) {
        // This pointer stands for the whole set of entries: once it is set, none of them is made
        // again, and later calls only update the text and state below.
        talkItem_ = menu_->addAction(QStringLiteral("Talk to this bot"));
        connect(talkItem_, &QAction::triggered, this, &AgentDetailView::talk);
        mainItem_ = menu_->addAction(QString());
        connect(mainItem_, &QAction::triggered, this, &AgentDetailView::makeMainBot);
        auto* tipsItem = menu_->addAction(QStringLiteral("Show tips again"));
        connect(tipsItem, &QAction::triggered, this, &AgentDetailView::showTipsAgain);
        removeItem_ = menu_->addAction(QStringLiteral("Remove bot"));
        removeItem_->setObjectName(QStringLiteral("bot.menu.remove"));
        connect(removeItem_, &QAction::triggered, this, &AgentDetailView::askRemove);
        // The symbols in the ink of the appearance in force, also after a switch; removal in red.
        const auto paint = [this, tipsItem] {
            // The pixel ratio is read at each painting, so the icons are drawn for the screen the
            // page is on at that moment.
            const qreal ratio = devicePixelRatioF();
            talkItem_->setIcon(QIcon(Glyphs::pixmap("bubble.left", 16, Color::ink(), ratio)));
            mainItem_->setIcon(QIcon(Glyphs::pixmap("star", 16, Color::ink(), ratio)));
            tipsItem->setIcon(QIcon(Glyphs::pixmap("lightbulb", 16, Color::ink(), ratio)));
            removeItem_->setIcon(QIcon(Glyphs::pixmap("trash", 16, Color::red(), ratio)));
        };
        paint();
        // Owned by the menu, like the actions that the painter reaches, so it does not outlive
        // them.
        new AppearanceWatch(menu_, paint);
    }
    const auto bot = agent();
    // Compares ids rather than listed bots, so the entry is right even while the bot is not in the
    // model's list.
    const bool isMain = model_.mainBotID() == agentId_;
    mainItem_->setText(isMain ? QStringLiteral("Your main bot") : QStringLiteral("Make main bot"));
    mainItem_->setEnabled(!isMain);
    removeItem_->setVisible(bot && StatusDot::madeByUser(*bot));
}

// Gives all three panes the same detail, which is empty until the first answer. Only the logs are
// told that the thread was not found.
void AgentDetailView::rebuildPanes() {
    logs_->present(detail_, missing_);
    approvals_->present(detail_);
    notes_->present(detail_);
}

void AgentDetailView::rebuildError() {
    // Three cases follow: no error hides the area, an error without a detail shows the full row,
    // and an error with a detail shows the short line. The last two exclude each other, so at most
    // one of the widgets is visible.
    errorArea_->setVisible(error_.has_value());
    // Without a detail the failure takes the pane's place; with one, the detail stays and a line says
    // it may be old. Each is made the first time it is needed and kept.
    const bool full = error_ && !detail_;
    if (full && !errorRow_) {
        errorRow_ = new ErrorRow(*error_, [this] { startLoad(); }, errorArea_);
        errorRow_->setObjectName(QStringLiteral("bot.errorRow"));
        errorLayout_->addWidget(errorRow_);
    }
    if (errorRow_) {
        errorRow_->setVisible(full);
        // The row is kept from an earlier failure, so its words have to be replaced with those of
        // the present one.
        if (full) errorRow_->setWords(*error_);
    }
    const bool stale = error_ && detail_;
    if (stale && !staleLine_) {
        staleLine_ = new QToolButton(errorArea_);
        staleLine_->setObjectName(QStringLiteral("bot.staleLine"));
        staleLine_->setAutoRaise(true);
        staleLine_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        staleLine_->setText(staleLine);
        staleLine_->setFont(QLFont::footnote());
        staleLine_->setIcon(QIcon(Glyphs::pixmap("arrow.clockwise", 12, Color::secondary(), devicePixelRatioF())));
        QPalette palette = staleLine_->palette();
        palette.setColor(QPalette::ButtonText, Color::secondary());
        staleLine_->setPalette(palette);
        connect(staleLine_, &QToolButton::clicked, this, &AgentDetailView::startLoad);
        errorLayout_->addWidget(staleLine_, 0, Qt::AlignHCenter);
    }
    if (staleLine_) staleLine_->setVisible(stale);
}

// A spontaneous show comes from the window system, as when a minimised window returns, and does
// not load. Only a show made by the program does.
void AgentDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the screen comes on screen (also back from a page pushed over it).
    if (!event->spontaneous()) startLoad();
}

// The returned task is dropped: QCoro starts it at once and lets it run to its end, so signals can
// be connected to this plain method.
void AgentDetailView::startLoad() { runLoad(QPointer<AgentDetailView>(this)); }

// The guarded pointer is taken by value, which keeps it in the coroutine's own frame for as long
// as the load runs.
QCoro::Task<> AgentDetailView::runLoad(QPointer<AgentDetailView> view) {
    if (view) co_await view->load();
}

// Fetches the thread, stores the outcome, rebuilds the panes and error area, and then marks the
// thread as seen. The page may be destroyed at each wait, so members are reached through the
// guarded pointer afterwards.
QCoro::Task<> AgentDetailView::load() {
    QPointer<AgentDetailView> self(this);
    // A local copy, because the second request may be sent when the page and its own member are
    // already gone.
    API api = api_;
    // The id is encoded so that a slash or another special character in it cannot change the path.
    const QString path = QStringLiteral("/api/world/threads/") + API::encodePathSegment(agentId_);
    // Loads may overlap: only the latest one asked for writes its outcome, so an older answer that lands
    // late never replaces a newer one.
    const int generation = ++generation_;
    // Stays empty when the request fails, which is how the steps after the handlers tell success
    // from failure.
    std::optional<AgentThreadDetail> answer;
    try {
        answer = co_await api.get<AgentThreadDetail>(path, requestTimeout);
    } catch (const APIError& failure) {
        // With two loads running, the first holds 1 and the second 2. When the first one ends,
        // generation_ is 2, so it leaves without touching the page. The same test guards each way
        // out of the wait.
        if (!self || generation != self->generation_) co_return;
        if (failure.kind() == APIError::Kind::notFound) {
            // Not found is an answer in its own right, not a failure to retry: the error area
            // stays hidden and the logs pane is told instead.
            self->error_.reset();
            self->missing_ = true;
        } else {
            // An earlier detail is left in place, so rebuildError() can choose the short line over
            // the full row.
            self->error_ = failure.text();
        }
    } catch (const Failure& failure) {
        if (!self || generation != self->generation_) co_return;
        self->error_ = failure.text();
    }
    if (!self || generation != self->generation_) co_return;
    if (answer) {
        self->detail_ = std::move(answer);
        // A success also clears the error of an earlier load, which takes its row or line away.
        self->error_.reset();
    }
    // The header needs no rebuild here, since nothing in it comes from the detail.
    self->rebuildPanes();
    self->rebuildError();
    // The last use of the page in this method. A receiver may close and destroy it, so what
    // follows works only with the locals answer, api and path.
    Q_EMIT self->stateChanged();
    // The test still holds after the move above: an optional that was moved from keeps its engaged
    // state, only its content is gone. A load that failed or found nothing marks nothing as seen.
    if (!answer) co_return;
    try {
        co_await api.request<JSONValue>(QStringLiteral("POST"), path + QStringLiteral("/seen"), QJsonObject{}, requestTimeout);
    } catch (const Failure&) {
        // A thread that stays unread is no reason to bother the owner.
    }
}

// Starts a message to the bot: one shown as Ada gives the draft "@Ada " with a space ready for
// typing, and an unlisted one gives "@bot ". The draft is set before the tab changes, so it is
// already there when the tab appears.
void AgentDetailView::talk() {
    const auto bot = agent();
    router_.setAskDraft(QStringLiteral("@") + (bot ? model_.displayName(*bot) : QStringLiteral("bot")) + QStringLiteral(" "));
    if (router_.tab() != Router::TabID::ops) router_.setTab(Router::TabID::ops);
}

void AgentDetailView::makeMainBot() { model_.setMainBotID(agentId_); }

void AgentDetailView::showTipsAgain() { QLTips(account_.context().preferences()).resetAll(); }

void AgentDetailView::changeLook() {
    // An unlisted bot has no look of its own to change: the sheet stays shut.
    if (const auto bot = agent()) BotLookSheet::present(kit_, model_, *bot, this);
}

void AgentDetailView::openRename() {
    const auto bot = agent();
    if (!bot) return;
    // A new attempt starts without the problem of the last one; the header is rebuilt so the line
    // is gone before the sheet opens.
    renameProblem_.reset();
    rebuildHeader();
    auto* dialog = new QLConfirmSheet(QStringLiteral("Rename this bot"),
                                      QStringLiteral("Up to 24 letters, numbers or spaces. Your chats and notifications use this name."), this);
    dialog->setObjectName(QStringLiteral("bot.renameDialog"));
    auto* field = new QLUnderlinedField(QLUnderlinedField::Line::hairline, dialog);
    field->setText(model_.displayName(*bot));
    field->setObjectName(QStringLiteral("bot.renameField"));
    field->setPlaceholderText(QStringLiteral("Name"));
    field->setAccessibleName(QStringLiteral("Name"));
    // Typing then replaces the current name at once.
    field->selectAll();
    dialog->addContent(field);
    dialog->addButton(QStringLiteral("Cancel"), QLConfirmSheet::Role::cancel);
    QLButton* save = dialog->addButton(QStringLiteral("Save"), QLConfirmSheet::Role::confirm);
    save->setObjectName(QStringLiteral("bot.renameSave"));
    dialog->setDefaultButton(save);
    // The text is read at the click and passed on as a value, so the save does not depend on the
    // field once the sheet closes.
    connect(save, &QAbstractButton::clicked, this, [this, field] { saveRename(field->text()); });
    QLSheetCard::present(*dialog, this);
}

// Checks the name, sends it and reports the outcome in the header. The typed text is taken by
// value because it must live in the coroutine's frame, not in the caller's.
QCoro::Task<> AgentDetailView::saveRename(QString typed) {
    QPointer<AgentDetailView> self(this);
    const auto bot = agent();
    if (!bot) co_return;
    const auto name = BotIdentityOps::acceptedName(typed);
    // A name that breaks the rule ends here: the rule itself is shown as the problem, and no
    // request is sent.
    if (!name) {
        renameProblem_ = BotIdentityOps::nameRule;
        rebuildHeader();
        Q_EMIT stateChanged();
        co_return;
    }
    // Each save runs on its own: a later one is sent too, and a late failure takes back only its own showing.
    ++renamesRunning_;
    // The bot is the copy taken above, so the request does not depend on the model still listing
    // it. An empty result means success; otherwise it holds the words of the failure.
    const auto failure = co_await BotIdentityOps::rename(api_, QPointer<AppModel>(&model_), *bot, *name);
    if (!self) co_return;
    // A count rather than a flag, because saves may overlap: with two running, the first to end
    // leaves 1, and only the second brings it back to 0.
    --renamesRunning_;
    if (failure)
        renameProblem_ = renameFailed + *failure;
    else
        renameProblem_.reset();
    // With overlapping saves, the one that ends last decides whether the problem line shows.
    rebuildHeader();
    Q_EMIT stateChanged();
}

void AgentDetailView::askRemove() {
    // Clears the problem of an earlier attempt before asking again, even if the owner then
    // cancels.
    removeProblem_.reset();
    rebuildHeader();
    auto* box = new QLConfirmSheet(QStringLiteral("Remove this bot?"), QStringLiteral("It leaves your bots. Nothing it already did is undone."), this);
    box->setObjectName(QStringLiteral("bot.removeConfirm"));
    box->addButton(QStringLiteral("Cancel"), QLConfirmSheet::Role::cancel);
    QLButton* removeButton = box->addButton(QStringLiteral("Remove bot"), QLConfirmSheet::Role::destructive);
    removeButton->setObjectName(QStringLiteral("bot.removeConfirm.remove"));
    connect(removeButton, &QAbstractButton::clicked, this, [this] { remove(); });
    QLSheetCard::present(*box, this);
}

QCoro::Task<> AgentDetailView::remove() {
    QPointer<AgentDetailView> self(this);
    // A second confirmation while a removal runs does nothing. There is no wait between this test
    // and setting the flag, so two calls cannot both get past it.
    if (removeBusy_) co_return;
    removeBusy_ = true;
    rebuildHeader();
    const auto failure = co_await BotIdentityOps::removeBot(api_, QPointer<AppModel>(&model_), agentId_);
    if (!self) co_return;
    if (failure) {
        removeProblem_ = removeFailed + *failure;
        // Lowered before the rebuild, so the spinner row goes in the same step that brings the
        // problem line, and removal can be tried again.
        removeBusy_ = false;
        rebuildHeader();
        Q_EMIT stateChanged();
        co_return;
    }
    // A late answer never takes away a page the owner opened on top of this one since.
    if (onTop()) Q_EMIT closeRequested();
    // Whoever handles the close request may destroy the page, so the pointer is tested once more.
    // The flag is still up until here, which keeps the Removing row in place while the page
    // closes.
    if (!self) co_return;
    removeBusy_ = false;
    rebuildHeader();
    Q_EMIT stateChanged();
}

// In a stack, only the current page counts as on top. With any other parent, or none, nothing can
// be stacked over the page, so it counts as on top.
bool AgentDetailView::onTop() const {
    if (auto* stack = qobject_cast<QStackedWidget*>(parentWidget())) return stack->currentWidget() == this;
    return true;
}
