/*
 * Builds the chat screen and keeps its header, timeline, composer and cards in step with the
 * account's stores. The constructor creates the widgets, subscribes to the stores and then records
 * the present state; later store signals say only that something changed, so the handlers compare
 * against those records to find out what. The selected bot decides whether the shared timeline or
 * that bot's own conversation is in front and, together with the store's chat id, under which key
 * the composer's draft is kept. Pages are pushed on a stack above the chat, while sheets go
 * through the window. Asynchronous work holds guarded pointers, because the screen or a store can
 * be gone when it resumes.
 */
#include "Quorlith/ChatScreen/AskView.h"
#include "Quorlith/ChatScreen/LiveWorkParts.h"
#include "Quorlith/ChatScreen/ChatScreenLog.h"

#include "Quorlith/Platform/ExternalLink.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/ChatScreen/AgentConversationView.h"
#include "Quorlith/ChatScreen/ChatBotHeader.h"
#include "Quorlith/ChatScreen/ChatHeaderIcon.h"
#include "Quorlith/ChatScreen/ChatSearchSheet.h"
#include "Quorlith/ChatScreen/ChatSync.h"
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/Composer.h"
#include "Quorlith/ChatScreen/ComposerAttachments.h"
#include "Quorlith/ChatScreen/ComposerField.h"
#include "Quorlith/ChatScreen/ConnectAICard.h"
#include "Quorlith/ChatScreen/EmptyAsk.h"
#include "Quorlith/ChatScreen/EngineUnavailableCard.h"
#include "Quorlith/ChatScreen/LiveSignals.h"
#include "Quorlith/ChatScreen/ReopenLastChat.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatDrafts.h"
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Views/NeedsServer.h"
#include "Quorlith/Voice/Dictation.h"
#include "Quorlith/Wire/ServerText.h"

#include "Quorlith/Views/QLTipPopover.h"
#include "Quorlith/Views/QLTips.h"

#include <algorithm>
#include <QApplication>
#include <QLoggingCategory>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcChatScreen, "com.kovsolutions.quorlith.chatscreen")
// What the chat shows of the workspace's AIs, in the models' category the scenarios read.
Q_LOGGING_CATEGORY(lcChatModels, "com.kovsolutions.quorlith.models")

namespace {

// The glass capsule behind the header buttons, narrowed by the side inset.
class HeaderButtons final : public QWidget {
public:
    explicit HeaderButtons(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("chat.header.buttons")); }
    void setInset(qreal inset) {
        inset_ = inset;
        update();
    }
    [[nodiscard]] qreal inset() const { return inset_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 1 wide outline inside the widget: a stroke centred on 0.5
        // covers 0 to 1, where one centred on 0 would lose its outer half to clipping.
        const QPainterPath shape = SideInsetCapsule::path(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), inset_);
        painter.fillPath(shape, Color::withOpacity(Color::paper(), 0.85));
        painter.setPen(QPen(Color::withOpacity(Color::ink(), 0.10), 1));
        painter.drawPath(shape);
    }

private:
    qreal inset_ = 0;
};

// A pushed page under a bar with the way back. While a stack inside the page shows its own bar (a
// bot's page with one of its row pages pushed), that bar has the way back and this one gives way.
QWidget* pageFrame(QWidget* page, const std::function<void()>& back, QWidget* parent) {
    // The frame takes over the page, so deleting the frame deletes both. The back callback is run
    // by a button inside this frame, so it must not delete the frame directly.
    auto* frame = new QWidget(parent);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* barHolder = new QWidget(frame);
    barHolder->setObjectName(QStringLiteral("page.bar"));
    auto* bar = new QHBoxLayout(barHolder);
    bar->setContentsMargins(8, 6, 8, 0);
    auto* backButton = new QLIconButton("chevron.left", QStringLiteral("Back"), QLIconSize::regular, false,
                                        QLButtonPhase::idle(), std::nullopt, back, barHolder);
    backButton->setObjectName(QStringLiteral("page.back"));
    bar->addWidget(backButton);
    bar->addStretch(1);
    layout->addWidget(barHolder);
    // The stacks are collected once, here; a NavStack the page creates later is not followed. They
    // are held as QPointers because one may be destroyed while the bar still lives.
    QList<QPointer<NavStack>> inner;
    for (NavStack* stack : page->findChildren<NavStack*>()) inner.append(stack);
    const auto follow = [barHolder, inner] {
        // Both conditions count. A stack at depth 0 has nothing to go back to, so hiding this bar
        // for it would leave the page with no way out.
        const bool innerBar = std::any_of(inner.cbegin(), inner.cend(), [](const QPointer<NavStack>& stack) {
            return stack && stack->barShown() && stack->depth() > 0;
        });
        barHolder->setVisible(!innerBar);
    };
    // With barHolder as the context, the connection ends with the bar that the lambda uses.
    for (const QPointer<NavStack>& stack : inner) QObject::connect(stack, &NavStack::pathChanged, barHolder, follow);
    page->setParent(frame);
    layout->addWidget(page, 1);
    return frame;
}

}

// Building order matters: setupContent needs files_ for the composer, and followModels runs its
// handler at once, which already uses the composer and the cards' layout.
AskView::AskView(Navigator& window, AccountSession& account, QWidget* parent, DictationMaker makeDictation)
    : QWidget(parent), window_(window), account_(account), kit_(window.kit()), model_(account.model()),
      store_(account.ask()), modes_(account.modes()), notices_(account.context().notices()), router_(window.router()),
      features_(account.features()), models_(account.models()), catalog_(account.modelCatalog()),
      drafts_(std::make_unique<ChatDrafts>(account)),
      reopen_(std::make_unique<ReopenLastChat>(account.context().preferences(), account.model())),
      makeDictation_(std::move(makeDictation)) {
    setObjectName(QStringLiteral("chat"));
    // The launch argument counts as a question asked with no AI connected, so refreshCards can
    // show the connect card without one having been sent.
    askedWithoutAI_ = QCoreApplication::arguments().contains(withoutAIArgument);
    files_ = new ComposerAttachments(this);
    sync_ = new ChatSync(store_, account.chats(), this);
    setupContent();
    followModels();

    connect(&store_, &AskStore::changed, this, &AskView::onStoreChanged);
    for (const QKeySequence& keys : {QKeySequence(QKeySequence::Refresh), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto* shortcut = new QShortcut(keys, this);
        // The keys work only while the focus is on this screen or one of its children.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &AskView::reload);
    }
    // A renamed bot arrives this way, so the name in the composer is set again along with the
    // header.
    connect(&model_, &AppModel::changed, this, [this] {
        refreshHeader();
        composer_->setBotName(botName());
    });
    connect(&features_, &ServerFeatures::changed, this, &AskView::refreshButtons);
    connect(&notices_, &Notices::postedObject, this, &AskView::onNotice);
    connect(&router_, &Router::changed, this, &AskView::takeAskDraft);
    // The router's signal covers other changes too, so the lambda keeps its own copy of the
    // counter. With 2 remembered, a change that leaves it at 2 does nothing, and one that makes it
    // 3 reopens the timeline.
    int opens = router_.chatOpens();
    connect(&router_, &Router::changed, this, [this, opens]() mutable {
        if (router_.chatOpens() == opens) return;
        opens = router_.chatOpens();
        // Takes back the unlimited window that openSearchedMessage sets.
        timeline_->rows().setWindow(ChatTimelineModel::startWindow);
        timeline_->reopen();
    });
    connect(composer_, &Composer::draftChanged, this, &AskView::onDraftChanged);
    connect(composer_, &Composer::typingChanged, this, [this](bool typing) {
        // The hero may not have been made yet; in that case its maker reads the field's focus when
        // it does make one.
        if (auto* hero = qobject_cast<EmptyAsk*>(timeline_->madeHero())) hero->setTyping(typing);
        if (!typing) return;
        // The value is kept in attention_ as well, because refreshHeader hands that member to the
        // header again on later changes. With the lean added, x falls between 0.13 and 0.17.
        attention_ = QPointF(0.15 + lean(), 1.0);
        header_->setAttention(attention_);
    });
    connect(timeline_, &ChatTimelineView::emptyChanged, this, [this](bool empty) {
        if (empty) qCInfo(lcChatScreen) << "chat shows the empty hero";
        refreshHeader();
    });

    // Starting values for the comparisons in onStoreChanged. With them, messages that are already
    // there when the screen opens are not taken for new arrivals, and a reply already under way is
    // still noticed when it ends.
    messageCount_ = store_.messages().size();
    if (!store_.messages().isEmpty()) lastMessageId_ = store_.messages().last().id;
    if (const std::optional<AskThreadMessage> working = store_.workingMessage()) workingId_ = working->id;
    busy_ = store_.isBusy(selectedAgentID_);

    // The draft key comes first and the handed-over draft last: refreshDraftKey puts the saved
    // text into the composer and would otherwise overwrite what takeAskDraft had placed there.
    refreshDraftKey();
    refreshHeader();
    refreshButtons();
    refreshCards();
    takeAskDraft();
}

// Members such as drafts_ are destroyed before the QWidget base deletes the child widgets. A
// draftChanged sent by the dying composer would otherwise reach onDraftChanged when drafts_ no
// longer exists.
AskView::~AskView() {
    // The children go after this object's own part: what they report on the way out is not heard.
    composer_->disconnect(this);
    timeline_->disconnect(this);
    // The live loop belongs to the open screen.
    store_.stopPolling();
}

// --- Building ---------------------------------------------------------------------------------------

void AskView::setupContent() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Index 0 is the chat itself; pushed pages are added after it. push and pop depend on this.
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    root_ = new QWidget(stack_);
    auto* layout = new QVBoxLayout(root_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    headerBar_ = makeHeaderBar();
    layout->addWidget(headerBar_);

    conversationArea_ = new QStackedWidget(root_);
    MessageRowContext rowContext{model_, router_, clock_, account_.speaker(), account_.markdown()};
    rowContext.live = &store_.live();
    rowContext.kit = &kit_;
    rowContext.approvals = &account_.approvals();
    rowContext.poller = &account_.approvalsPoller();
    rowContext.catalog = &account_.modelCatalog();
    rowContext.openURL = [](const QUrl& url) { openExternalLink(url); };
    rowContext.api = account_.api();
    rowContext.mediaSaver = &account_.mediaSaver();
    rowContext.makePlayer = &makeMultimediaPlayer;
    rowContext.place = QStringLiteral("chat");
    rowContext.cardCatalogId = store_.cardCatalogId();
    rowContext.work = &store_.cardWork();
    // Row callbacks can be called after the screen has gone; the guarded pointer is null by then
    // and the call does nothing.
    QPointer<AskView> asking(this);
    // The record of the answer itself; the route names the bot that answered.
    rowContext.openKnew = [asking](const AskThreadMessage& reply) {
        if (asking) asking->presentRoute(Route::of(Route::Kind::knew, reply.id, reply.employeeId.value_or(QString())));
    };
    addLiveWork(rowContext, window_, account_, &store_.live());
    // A copy stays behind before the original is moved into the timeline. refreshConversation
    // starts from it for each bot's conversation, so whatever those rows need must be set above
    // this line.
    rowContext_.emplace(rowContext);
    timeline_ = new ChatTimelineView(kit_, model_, store_,
                                     {[this](const AskThreadMessage& m) { tryAgain(m); },
                                      [this](const AskThreadMessage& m) { retrySend(m); },
                                      [this](const AskThreadMessage& m) { editMessage(m); },
                                      [asking](const QString& words) {
                                          if (asking) asking->askLater(words);
                                      },
                                      [asking](const QString& agentId) {
                                          if (asking) asking->openBot(agentId);
                                      }},
                                     std::move(rowContext), conversationArea_);
    // The hero shows only for an empty chat, so it is made when one first shows; it takes up the
    // typing state the composer is in at that moment.
    timeline_->setHeroMaker([asking]() -> QWidget* {
        if (!asking) return nullptr;
        auto* hero = new EmptyAsk(asking->kit_, asking->model_, std::nullopt);
        // The timeline is built before the composer, hence the check.
        if (asking->composer_) hero->setTyping(asking->composer_->field()->hasFocus());
        return hero;
    });
    conversationArea_->addWidget(timeline_);
    layout->addWidget(conversationArea_, 1);

    composerArea_ = new QWidget(root_);
    composerArea_->setObjectName(QStringLiteral("chat.composer"));
    auto* area = new QVBoxLayout(composerArea_);
    area->setContentsMargins(0, 0, 0, 8);
    area->setSpacing(0);
    cardsLayout_ = new QVBoxLayout;
    // 16 either side and 8 below each card; with no card the empty layout takes no room.
    cardsLayout_->setContentsMargins(16, 0, 16, 8);
    cardsLayout_->setSpacing(8);
    area->addLayout(cardsLayout_);
    QPointer<AskView> self(this);
    Composer::Actions actions;
    actions.send = [self](const QString& words) {
        if (self) self->askLater(words);
    };
    actions.sendNow = [self](const QueuedTurn& turn) {
        if (self) self->sendQueuedNow(turn);
    };
    actions.openComputer = [self] {
        if (self) self->push({Place::Kind::computer, {}});
    };
    actions.present = [self](QDialog* sheet) {
        if (self) self->present(sheet);
    };
    actions.makeDictation = makeDictation_;
    // The composer receives one dictation made now and also the factory, to make more. Without a
    // factory both are empty.
    std::unique_ptr<Dictation> dictation = makeDictation_ ? makeDictation_() : nullptr;
    composer_ = new Composer(kit_, model_, store_, modes_, *files_, models_, catalog_, window_, account_.api(), std::move(actions),
                             std::move(dictation), composerArea_);
    area->addWidget(composer_);
    connect(drafts_.get(), &ChatDrafts::writeFailingChanged, composer_,
            [this] { composer_->setDraftSaveFailing(drafts_->writeFailing()); });
    layout->addWidget(composerArea_);
    // The composer's tips, one after the other: the microphone's first, then the model's.
    QLTipPopover::attachGroup(account_.context().preferences(), QLTips::composerTips(),
                              {composer_->talkButton(), composer_->modelButton()});

    stack_->addWidget(root_);
}

QWidget* AskView::makeHeaderBar() {
    auto* bar = new QWidget(root_);
    bar->setObjectName(QStringLiteral("chat.top"));
    // The header and the buttons share cell 0,0, so the buttons lie over the header's right end
    // and take no width from it. The group is created after the header and therefore stacks above
    // it.
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 0, 0, 0);
    QPointer<AskView> self(this);
    header_ = new ChatBotHeader(kit_, model_, [self](const Route& route) {
        if (self) self->presentRoute(route);
    }, bar);
    grid->addWidget(header_, 0, 0, Qt::AlignTop);

    auto* group = new HeaderButtons(bar);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(0);
    searchButton_ = new ChatHeaderIcon("magnifyingglass", QStringLiteral("Search chats"), QStringLiteral("chat.header.search"),
                                       0, [this] { showSearch(); }, group);
    computerButton_ = new ChatHeaderIcon("macwindow", QStringLiteral("Computer"), QStringLiteral("chat.header.computer"), 0,
                                         [this] { showComputer(); }, group);
    // Shown unless the service is known to lack the live screen.
    new NeedsServer(*computerButton_, features_, ServerFeatures::Feature::computerScreen);
    // The chat's way to its routines page: the automations, pushed over the chat. Shown unless the
    // service is known to lack automations.
    auto* automations = new ChatHeaderIcon("repeat", QStringLiteral("Automations"), QStringLiteral("chat.header.automations"), 0,
                                           [this] { push({Place::Kind::routines, {}}); }, group);
    new NeedsServer(*automations, features_, ServerFeatures::Feature::automations);
    newButton_ = new ChatHeaderIcon("square.and.pencil", QStringLiteral("New chat"), QStringLiteral("chat.header.new"), 0,
                                    [this] { startNewChat(); }, group);
    row->addWidget(searchButton_);
    row->addWidget(computerButton_);
    row->addWidget(automations);
    row->addWidget(newButton_);
    buttons_ = group;
    auto* corner = new QHBoxLayout;
    corner->setContentsMargins(14, 10, 14, 0);
    corner->addStretch(1);
    corner->addWidget(group);
    grid->addLayout(corner, 0, 0, Qt::AlignTop);
    return bar;
}

// --- State ------------------------------------------------------------------------------------------

QString AskView::draftKey() const { return ChatModes::chatKey(selectedAgentID_, store_.chatId()); }

// Falls back step by step: the selected bot, then the main agent, then the model's plain name for
// the main bot. A selected id that the model does not know also ends up with the main name.
QString AskView::botName() const {
    if (selectedAgentID_)
        if (const std::optional<Agent> agent = model_.agent(*selectedAgentID_)) return model_.displayName(*agent);
    if (const std::optional<Agent> main = model_.mainAgent()) return model_.displayName(*main);
    return model_.mainBotName();
}

QString AskView::draft() const { return composer_->draft(); }
void AskView::setDraft(const QString& text) { composer_->setDraft(text); }
bool AskView::editing() const { return composer_->editing(); }
bool AskView::showsEmptyHero() const { return timeline_->showsEmptyHero(); }

// Null means the chat itself is in front, with no page pushed.
QWidget* AskView::currentPage() const { return path_.isEmpty() ? nullptr : stack_->currentWidget(); }

// No value stands for the main chat. Picking the bot that is already selected returns early, so
// its conversation and draft are left alone.
void AskView::setSelectedAgentID(std::optional<QString> agentID) {
    if (selectedAgentID_ == agentID) return;
    selectedAgentID_ = std::move(agentID);
    reopen_->remember(selectedAgentID_);
    // Read again for the new conversation. If bot A were busy and an idle bot B picked, a busy_
    // still true from A would make the next store change look like the end of a reply, and B's
    // waiting turns would go out.
    busy_ = store_.isBusy(selectedAgentID_);
    refreshConversation();
    refreshDraftKey();
    refreshHeader();
}

void AskView::refreshConversation() {
    // A bot's own conversation stands in place of the timeline; it is made again for another bot.
    if (conversation_ && (!selectedAgentID_ || conversation_->agentId() != *selectedAgentID_)) {
        // removeWidget only takes the view out of the stack and does not delete it. Deletion waits
        // for the event loop, so a handler of that view that is still running can finish.
        conversationArea_->removeWidget(conversation_);
        conversation_->deleteLater();
        conversation_ = nullptr;
    }
    // The block above has cleared conversation_ if it belonged to another bot, so one that is
    // still set here is the right one and is kept.
    if (selectedAgentID_ && !conversation_) {
        QPointer<AskView> self(this);
        MessageRowContext botRows = *rowContext_;
        botRows.place = QStringLiteral("bot");
        conversation_ = new AgentConversationView(kit_, model_, router_, store_, account_.api(), clock_, agentCache_,
                                                  std::move(botRows), *selectedAgentID_, [self](QString words) {
                                                      if (self) self->askLater(words);
                                                  },
                                                  conversationArea_);
        conversationArea_->addWidget(conversation_);
    }
    // The cast gives both branches of the conditional one type. The timeline stays in the stack
    // behind a bot's conversation and comes back with its state.
    conversationArea_->setCurrentWidget(conversation_ ? static_cast<QWidget*>(conversation_) : timeline_);
}

// Files the composer's text under the conversation being left and brings in the text of the one
// being entered. The key changes with the selected bot or with the store's chat id, so this runs
// after both kinds of change.
void AskView::refreshDraftKey() {
    const QString key = draftKey();
    composer_->setAgentID(selectedAgentID_);
    composer_->setChatKey(key);
    composer_->setBotName(botName());
    // onStoreChanged calls this on each store change, so the text must stay untouched while the
    // conversation is the same; otherwise an arriving message would reset what is being typed.
    if (key == draftKey_) return;
    const QString old = draftKey_;
    // Empty only on the first call, when no conversation has been left yet.
    if (!old.isEmpty()) drafts_->store(old, composer_->draft());
    draftKey_ = key;
    // The new conversation's own text, or nothing; the draft's change handler must not file it under
    // the old key, so the key changes first.
    composer_->setDraft(drafts_->text(key));
    // The message being edited belongs to the conversation just left.
    composer_->setEditing(false);
}

void AskView::onDraftChanged(const QString& text) {
    // Until refreshDraftKey has run once there is no conversation to file the text under.
    if (draftKey_.isEmpty()) return;
    // When refreshDraftKey fills the composer from the saved drafts, the change comes back here
    // with the text already stored, and nothing is written.
    if (drafts_->text(draftKey_) == text) return;
    drafts_->store(draftKey_, text);
}

void AskView::takeAskDraft() {
    const std::optional<QString> handed = router_.askDraft();
    if (!handed) return;
    composer_->setDraft(*handed);
    composer_->focusField();
    // The draft is taken once. Left in the router, it would replace the user's own typing at the
    // next router change.
    router_.setAskDraft(std::nullopt);
}

void AskView::refreshHeader() {
    header_->setAgentID(selectedAgentID_);
    // Busy here means a working message in the store, whichever bot is selected; busy_ is the
    // separate state of the selected conversation.
    header_->setBusy(store_.hasWorkingMessage());
    // The face is left out only while the main chat shows its empty hero; a selected bot has it
    // even then.
    header_->setShowFace(selectedAgentID_.has_value() || !timeline_->showsEmptyHero());
    header_->setAttention(attention_);
    header_->setEvent(headerEvent_);
}

void AskView::refreshButtons() {
    using Feature = ServerFeatures::Feature;
    // The capsule narrows (and the outer glyphs move in) only once the live screen is known to be there.
    const qreal inset = features_.isOffered(Feature::computerScreen) ? 9 : 0;
    // Opposite signs move the two outer icons towards each other: with an inset of 9, search gets
    // 9 and new chat gets -9. The two between them stay put.
    searchButton_->setNudge(inset);
    newButton_->setNudge(-inset);
    // The cast holds because makeHeaderBar sets buttons_ to a HeaderButtons; it must stay that
    // type.
    static_cast<HeaderButtons*>(buttons_)->setInset(inset);
    // Depends on path_, so push and pop call this after they have changed it.
    buttons_->setVisible(path_.isEmpty());
}

// Works out which cards should stand and compares that with the card pointers, where null means
// not shown. Calling it again with nothing changed does nothing, so callers need not check first.
void AskView::refreshCards() {
    const std::optional<EngineChoice> blocked = models_.blockedPickedEngine();
    // The engine must be blocked at this moment as well as at the time of asking, so choosing a
    // usable one takes the card away. It also guards the dereference of blocked below.
    const bool engineShown = askedUnavailable_ && blocked;
    // Before the models have loaded, having no connected AI says nothing yet, so the card waits
    // for them.
    const bool connectShown = askedWithoutAI_ && models_.loaded() && !models_.hasConnectedAI();
    QPointer<AskView> self(this);
    // The cards speak as the main bot.
    const QString mainName = model_.mainDisplayName();
    if (engineShown && !engineCard_) {
        engineCard_ = new EngineUnavailableCard(kit_, clock_, *blocked, blocked->cannotRunWords(), mainName,
                                                model_.mainBotLook(), model_.mainBotKey(),
            [self] {
                if (!self) return;
                // Clearing the flag before the refresh is what makes the card leave. The card
                // outlives this callback from its own button, because cardLeaves deletes it only
                // after the fade.
                self->askedUnavailable_ = false;
                self->refreshCards();
                self->push({Place::Kind::computer, {}});
            },
            [self] {
                if (!self) return;
                self->askedUnavailable_ = false;
                self->refreshCards();
                self->composer_->openModels();
            },
            composerArea_);
        // Inserted at the top, while the connect card is appended, so the engine card stands above
        // it whichever came first.
        cardsLayout_->insertWidget(0, engineCard_);
        cardArrives(engineCard_);
    } else if (!engineShown && engineCard_) {
        // The pointer is cleared at once although the widget is still fading, so a new card can be
        // made before the old one has gone.
        cardLeaves(std::exchange(engineCard_, nullptr));
    }
    if (connectShown && !connectCard_) {
        connectCard_ = new ConnectAICard(kit_, clock_, mainName, model_.mainBotLook(), model_.mainBotKey(),
            [self] {
                if (!self) return;
                // An AI saved in the sheet reloads the models (the sheet's route does), which takes the
                // card away.
                self->presentRoute(Route::of(Route::Kind::addYourAI));
            },
            [self] {
                if (!self) return;
                self->askedWithoutAI_ = false;
                self->refreshCards();
            },
            composerArea_);
        cardsLayout_->addWidget(connectCard_);
        cardArrives(connectCard_);
    } else if (!connectShown && connectCard_) {
        cardLeaves(std::exchange(connectCard_, nullptr));
    }
}

// A card above the composer fades in coming up from 12 below, and goes back down as it fades out.
void AskView::cardArrives(QWidget* card) {
    QLTransition::arrive(card, {1, Qt::AlignCenter, {0, 12}, std::nullopt}, QLMotion::spring(0.4, 0.86), &kit_.lowPower());
}

void AskView::cardLeaves(QWidget* card) {
    // The callback holds the card weakly, since the composer area may delete it before the fade
    // has ended.
    QLTransition::leave(card, {1, Qt::AlignCenter, {0, 12}, std::nullopt}, QLMotion::spring(0.3, 1.0), &kit_.lowPower(),
                        [card = QPointer<QWidget>(card)] {
                            if (card) card->deleteLater();
                        });
}

// A change of model can block or unblock the picked engine, so the cards are checked too.
void AskView::refreshModel() {
    composer_->setBotName(botName());
    composer_->refreshModel();
    refreshCards();
}

// --- The store's changes ----------------------------------------------------------------------------

double AskView::lean() const { return QRandomGenerator::global()->bounded(0.04) - 0.02; }

// The signal does not say what changed. The handler compares the store with the count, last id,
// working id and busy state kept from the previous call, and stores the new values only after the
// comparisons that need the old ones.
void AskView::onStoreChanged() {
    const QList<AskThreadMessage>& messages = store_.messages();
    const std::optional<AskThreadMessage> working = store_.workingMessage();
    const std::optional<QString> workingId = working ? std::optional<QString>(working->id) : std::nullopt;
    const std::optional<QString> lastId = messages.isEmpty() ? std::nullopt : std::optional<QString>(messages.last().id);

    // The header's face follows the chat.
    if (messages.size() > messageCount_) attention_ = QPointF(-0.35 + lean(), 1.0);
    // Comes after the check for new messages so that it wins. If one change brings both a message
    // and a working reply, the face turns to about (0, 0.55) and not to (-0.35, 1.0).
    if (workingId && !workingId_) attention_ = QPointF(lean(), 0.55);
    // A reply was working and none is now, so the last message tells how it went: failed or
    // stopped gives the error event, another state gives success. If the user's own message is
    // last, there is no event.
    if (!workingId && workingId_) {
        if (!messages.isEmpty() && messages.last().role != QLatin1String("user")) {
            const QString& state = messages.last().state;
            const bool bad = state == QLatin1String("failed") || state == QLatin1String("stopped");
            headerEvent_ = BotEventTrigger::make(bad ? BotEvent::error : BotEvent::success);
        }
    } else if (!workingId && lastId && lastMessageId_ && *lastId != *lastMessageId_) {
        // Reached only when nothing was working before or after the change, so this message came
        // without a reply being watched. A previous last id is required as well, so the first
        // messages to fill an empty chat raise no event.
        const AskThreadMessage& last = messages.last();
        if (last.role != QLatin1String("user"))
            headerEvent_ = BotEventTrigger::make(last.kind == QLatin1String("approval") ? BotEvent::approval : BotEvent::newMessage);
    }
    messageCount_ = messages.size();
    lastMessageId_ = lastId;

    const std::optional<QString> oldWorking = workingId_;
    // Set before the call below, so that a store change raised from within it would not see the
    // same transition again.
    workingId_ = workingId;
    if (oldWorking != workingId) suggestFollowUp(oldWorking, workingId);

    // The conversation's waiting turns go out once its reply has ended.
    const bool busy = store_.isBusy(selectedAgentID_);
    const bool ended = busy_ && !busy;
    // Updated before the queue is taken. Taking or sending turns can change the store and lead
    // back here, and the same ending must not count twice.
    busy_ = busy;
    if (ended) {
        if (std::optional<AskStore::CombinedTurn> turn = store_.takeQueuedTurns(selectedAgentID_)) {
            // The lambda captures nothing on purpose. Captures live in the temporary lambda
            // object, which is gone once the coroutine suspends, while parameters are copied into
            // the coroutine's own frame. The other coroutines here are written the same way.
            [](QPointer<AskView> self, QString words, QList<AskTurnBody::File> files) -> QCoro::Task<> {
                if (!self) co_return;
                co_await self->sendTurn(std::move(words), std::move(files));
            }(this, turn->words, turn->files);
        }
    }

    // The newest reply's state, once per reply and state (the end-to-end scenarios read these lines).
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const AskThreadMessage& reply = messages.at(i);
        if (reply.role == QLatin1String("user")) continue;
        const QString shown = reply.id + QLatin1Char(' ') + reply.state;
        // The key joins id and state, so a reply is logged once for each state it reaches, as with
        // "r7 working" and then "r7 failed". A newest reply whose id starts with "local-" is not
        // logged, and the loop still ends there without looking further back.
        if (shown != loggedReply_ && !reply.id.startsWith(QLatin1String("local-"))) {
            loggedReply_ = shown;
            qCInfo(lcChatScreen).noquote() << QStringLiteral("reply row shown: %1 %2").arg(reply.id, reply.state);
        }
        break;
    }

    // The store may have moved to another chat, which gives a new draft key without a change of
    // selected bot.
    refreshDraftKey();
    refreshHeader();
}

// --- Header and rows --------------------------------------------------------------------------------

void AskView::startNewChat() {
    // A new chat belongs to the main conversation, so a selected bot is left first.
    setSelectedAgentID(std::nullopt);
    composer_->setEditing(false);
    [](QPointer<AskView> self, QPointer<AskStore> store) -> QCoro::Task<> {
        if (store) {
            try {
                co_await store->newChat();
            } catch (...) {
                // The store leaves its note when the service refuses.
            }
        }
        // The screen may have closed during the request, so it is checked again before the
        // composer is touched.
        if (!self) co_return;
        self->composer_->setDraft(QString());
        self->files_->clear();
        self->composer_->focusField();
    }(this, &store_);
}

void AskView::openBot(const QString& agentId) {
    // A bot in the model's list opens as a conversation inside this screen; for an id not in the
    // list, the bot's page is pushed instead.
    if (model_.agent(agentId)) setSelectedAgentID(agentId);
    else push({Place::Kind::agent, agentId});
}

// Replaces whatever is in the composer with the message's text. The editing state ends when the
// conversation changes or a new chat is started.
void AskView::editMessage(const AskThreadMessage& message) {
    composer_->setDraft(message.body);
    composer_->setEditing(true);
    composer_->focusField();
}

void AskView::selectCreatedBot(const QString& agentId) {
    [](QPointer<AskView> self, QPointer<AppModel> model, QString id) -> QCoro::Task<> {
        if (!model) co_return;
        // A bot made a moment ago may not be in the model's list yet, and only a listed bot is
        // selected. If the refresh does not bring it, the present selection stays.
        co_await model->refresh();
        if (!self || !model) co_return;
        if (model->agent(id)) self->setSelectedAgentID(id);
    }(this, &model_, agentId);
}

void AskView::push(const Place& place) {
    // Any kind other than agent and routines leads to the computer page, so a new kind of place
    // needs its own branch here.
    const Route route = place.kind == Place::Kind::agent      ? Route::of(Route::Kind::botPage, place.agentId)
                        : place.kind == Place::Kind::routines ? Route::of(Route::Kind::automations)
                                                              : Route::of(Route::Kind::computerPage);
    // Made without a parent, because pageFrame puts it inside the frame.
    QWidget* page = window_.page(route, nullptr);
    QWidget* frame = pageFrame(page, [this] { pop(); }, stack_);
    stack_->addWidget(frame);
    stack_->setCurrentWidget(frame);
    // Keeps the rule that stack_ holds one widget more than path_ has entries, the extra one being
    // the chat at index 0.
    path_.append(place);
    refreshButtons();
}

void AskView::pop() {
    // Without this check, a call with no page pushed would remove the chat itself.
    if (path_.isEmpty()) return;
    path_.removeLast();
    // The top page is the last widget. With two pages pushed the stack holds three: index 2 is
    // removed and index 1 comes to the front.
    QWidget* top = stack_->widget(stack_->count() - 1);
    stack_->removeWidget(top);
    // pop is called by the back button inside this very frame, so deletion has to wait until the
    // click has been handled.
    top->deleteLater();
    stack_->setCurrentIndex(stack_->count() - 1);
    refreshButtons();
}

void AskView::clearFocus() {
    // Focus in another window or outside this screen is left where it is.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
}

void AskView::showSearch() {
    clearFocus();
    // The sheet hands the tapped row back; the screen opens it and closes the sheet.
    QPointer<AskView> self(this);
    // The callbacks are made before the sheet exists, so they share a holder that is filled right
    // after construction. The QPointer in it turns null if the sheet goes first.
    auto sheet = std::make_shared<QPointer<QDialog>>();
    auto* search = new ChatSearchSheet(
        store_, model_,
        [self, sheet](const AskThreadMessage& message) {
            if (*sheet) (*sheet)->accept();
            if (self) self->openSearchedMessage(message.id);
        },
        [self, sheet](const AskStore::Conversation& conversation) {
            if (*sheet) (*sheet)->accept();
            if (self) self->openSearchedChat(conversation.id);
        },
        this);
    *sheet = search;
    present(search);
}

void AskView::showComputer() {
    clearFocus();
    presentRoute(Route::of(Route::Kind::liveScreen));
}

void AskView::openSearchedMessage(const QString& id) {
    setSelectedAgentID(std::nullopt);
    // The hit may be older than the rows normally kept in the timeline, so the limit is lifted
    // before scrolling to it.
    timeline_->rows().setWindow(ChatTimelineModel::unlimited);
    QPointer<AskView> self(this);
    QTimer::singleShot(searchHitDelayMs, this, [self, id] {
        if (!self) return;
        // Looked up when the timer fires, so an alias added during the delay counts. An id with no
        // alias stands for itself.
        const QString hit = self->store_.rowAlias().value(id, id);
        self->timeline_->showMessage(hit);
    });
}

void AskView::openSearchedChat(const QString& id) {
    setSelectedAgentID(std::nullopt);
    // Search names the main chat "main", while the store expects no id for it.
    store_.switchChat(id == QLatin1String("main") ? std::nullopt : std::optional<QString>(id));
}

void AskView::present(QDialog* sheet) {
    if (!sheet) return;
    window_.presentSheet(sheet, this);
}

void AskView::presentRoute(const Route& route, std::function<void(const QString&)> done) {
    window_.present(route, this, std::move(done));
}

void AskView::onNotice(const QString& name, const QVariant& object) {
    if (name == newChatNotice) {
        startNewChat();
    } else if (name == searchChatsNotice) {
        showSearch();
    } else if (name == openBotNotice) {
        clearFocus();
        // A notice carrying a string selects that bot; one carrying anything else goes back to the
        // main chat.
        setSelectedAgentID(object.typeId() == QMetaType::QString ? std::optional<QString>(object.toString()) : std::nullopt);
    } else if (name == makeBotNotice) {
        QPointer<AskView> self(this);
        presentRoute(Route::of(Route::Kind::newBot), [self](const QString& id) {
            // An empty id means there is no bot to select.
            if (self && !id.isEmpty()) self->selectCreatedBot(id);
        });
    }
}

// --- Local notes ------------------------------------------------------------------------------------

void AskView::noteModelChange() {
    // With the name Mika and the label Fast, the note reads "Mika now runs on Fast."
    const QString name = model_.mainDisplayName();
    store_.addLocalNote(name + QStringLiteral(" now runs on ") + models_.currentModelLabel() + QLatin1Char('.'), QStringLiteral("cpu"));
}

void AskView::followModels() {
    // The selection seen last: a note only for a change from one selection to a different one.
    auto seen = std::make_shared<std::optional<EngineSelection>>(models_.selection());
    auto shownLabel = std::make_shared<QString>();
    const auto onChange = [this, seen, shownLabel] {
        const std::optional<EngineSelection> now = models_.selection();
        // The remembered selection is replaced before anything else runs, so a further change
        // raised from below compares against the new one.
        const std::optional<EngineSelection> before = std::exchange(*seen, now);
        refreshModel();
        // The end-to-end scenarios read the label the model button carries.
        if (const QString label = models_.currentModelLabel(); label != *shownLabel) {
            *shownLabel = label;
            qCInfo(lcChatModels).noquote() << QStringLiteral("chat model shown: %1").arg(label);
        }
        // Going from no selection to a first one, as when the models arrive, is not a switch and
        // gives no note.
        if (before && now && *before != *now) noteModelChange();
        if (const std::optional<QString> note = models_.saveNote()) {
            // Cleared first: clearing reports a change, which must find no notice left.
            const QString text = *note;
            models_.clearSaveNote();
            noteSaveNote(text);
        }
    };
    connect(&models_, &ModelStore::changed, this, onChange);
    connect(&catalog_, &ModelCatalogStore::changed, this, &AskView::refreshModel);
    // A notice already waiting when the screen opens is shown as well.
    onChange();
}

std::optional<QString> AskView::computer() const {
    // An explicit choice goes before the default; the result is empty when there is neither.
    if (const std::optional<QString>& name = models_.selectedMachine()) return name;
    return models_.defaultMachine();
}

// No value means the words hold no model switch. Otherwise the switch has been made, and the
// result tells whether the words were nothing but the switch (true) or hold something more
// (false). An empty model name is passed on as no model.
std::optional<bool> AskView::switchIn(const QString& words) {
    const std::optional<ModelStore::Match> match = models_.matchModelSwitch(words);
    if (!match) return std::nullopt;
    models_.choose(match->engine, match->model.isEmpty() ? std::nullopt : std::optional<QString>(match->model));
    return match->onlySwitch;
}

void AskView::noteSaveNote(const QString& text) { store_.addLocalNote(text, QStringLiteral("exclamationmark.triangle")); }

// --- Lifecycle --------------------------------------------------------------------------------------

void AskView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Done here and not in the constructor, because the window handle exists only once the native
    // window has been created.
    sync_->watch(window()->windowHandle());
    // The last picked bot comes back when it is in the bot list now.
    if (const std::optional<QString> bot = reopen_->botToReopen(selectedAgentID_)) setSelectedAgentID(bot);
    // The screen can be shown many times; the line is logged for the first one only.
    if (!std::exchange(started_, true))
        qCInfo(lcChatScreen).noquote() << QStringLiteral("chat screen shown: %1 messages").arg(store_.messages().size());
    loads_.shown();
}

void AskView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Runs at each repaint, so it must stay cheap and must not ask for another update.
    loads_.painted();
}

void AskView::reload() {
    [](QPointer<AskStore> store) -> QCoro::Task<> {
        if (!store) co_return;
        try {
            // Failures end here, so neither the shortcuts nor startLoading has to handle them.
            co_await store->load();
        } catch (...) {
            // The store reports its own failures.
        }
    }(&store_);
}

// Call this once for a screen: each call makes another LiveSignals. reload returns as soon as its
// request is waiting, so the steps after it do not depend on the chat having loaded.
void AskView::startLoading() {
    reload();
    // The destructor's stopPolling is the counterpart.
    store_.pollWhileOpen();
    // The network and the home base, reported as local notes of this chat.
    signals_ = new LiveSignals(account_.api(), 60'000, this);
    // Holds the store and not the screen, since the store is all a note needs.
    const auto note = [self = QPointer<AskStore>(&store_)](const QString& text, const QString& symbol) {
        if (self) self->addLocalNote(text, symbol);
    };
    signals_->startMonitoring(note);
    signals_->startHomeBase(note);
    models_.refreshLater();
    [](QPointer<ChatModes> modes) -> QCoro::Task<> {
        if (!modes) co_return;
        try {
            // Loaded in a task of its own, so a failure here leaves the chat, the models and the
            // signals unaffected.
            co_await modes->load();
        } catch (...) {
        }
    }(&modes_);
}

#include "moc_AskView.cpp"
