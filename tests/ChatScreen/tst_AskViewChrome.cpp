#include "tests/ChatScreen/AskViewCase.h"
#include "tests/support/TestMain.h"

// The chat screen around the turns: drafts and notices, the timeline, the header and the composer.
class AskViewChromeTest : public AskViewCase {
    Q_OBJECT
private Q_SLOTS:
    // --- Drafts and notices ------------------------------------------------------------------------

    // Each conversation keeps its own unsent text, across a restart; an emptied draft removes its entry.
    void draftsPerConversation() {
        {
            auto view = makeView();
            view->setDraft(QStringLiteral("for the main chat"));
            view->setSelectedAgentID(QStringLiteral("b2"));
            QVERIFY(view->draft().isEmpty());
            QCOMPARE(view->draftKey(), QStringLiteral("bot:b2"));
            view->setDraft(QStringLiteral("for Ada"));
            view->setSelectedAgentID(std::nullopt);
            QCOMPARE(view->draft(), QStringLiteral("for the main chat"));
            QTRY_COMPARE(storedDrafts(), (QMap<QString, QString>{{"main:main", "for the main chat"}, {"bot:b2", "for Ada"}}));
            view->setDraft(QString());
            QTRY_COMPARE(storedDrafts(), (QMap<QString, QString>{{"bot:b2", "for Ada"}}));
        }
        auto again = makeView();
        again->setSelectedAgentID(QStringLiteral("b2"));
        QCOMPARE(again->draft(), QStringLiteral("for Ada"));

        world->context().preferences().setData(ChatDrafts::preferenceKey, R"({"main:main":3})");
        QVERIFY(ChatDrafts(world->context().preferences()).all().isEmpty());
    }

    // A draft that cannot be saved is said under the composer, until a save goes through.
    void aDraftThatCannotBeSavedIsSaid() {
        auto view = makeView();
        QLabel* note = view->composer()->draftNote();
        QVERIFY(note->isHidden());
        // A folder where the preferences file was: no write reaches it.
        const QString path = world->context().preferences().filePath();
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        view->setDraft(QStringLiteral("words at risk"));
        view->setSelectedAgentID(QStringLiteral("b2"));  // another conversation: written at once
        QTRY_VERIFY(!note->isHidden());
        QCOMPARE(note->text(), QStringLiteral("Could not save this draft."));
        QVERIFY(QDir(path).removeRecursively());
        view->setDraft(QStringLiteral("words kept"));
        view->setSelectedAgentID(std::nullopt);
        QTRY_VERIFY(note->isHidden());
        QCOMPARE(storedDrafts().value(QStringLiteral("bot:b2")), QStringLiteral("words kept"));
    }

    void notices() {
        auto view = makeView();
        Notices& notices = world->context().notices();
        notices.post(AskView::openBotNotice, QStringLiteral("b2"));
        QCOMPARE(view->selectedAgentID(), std::optional<QString>(QStringLiteral("b2")));
        QVERIFY(view->conversation());
        notices.post(AskView::openBotNotice, QVariant(42));
        QCOMPARE(view->selectedAgentID(), std::nullopt);

        // A new chat from a bot's conversation returns to the main chat and empties the composer, also
        // when the service refuses the new chat.
        service->on("POST", "/api/world/ask/chats", FakeService::Response::json(R"({"error":"no"})", 500));
        view->show();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->setSelectedAgentID(QStringLiteral("b2"));
        view->setDraft(QStringLiteral("half a thought"));
        notices.post(AskView::newChatNotice);
        QCOMPARE(view->selectedAgentID(), std::nullopt);
        QTRY_VERIFY(view->draft().isEmpty());
        QTRY_VERIFY(view->composer()->field()->hasFocus());
    }

    void handedDraftIsTakenOnce() {
        window->router().setAskDraft(QStringLiteral("from the home page"));
        auto view = makeView();
        QCOMPARE(view->draft(), QStringLiteral("from the home page"));
        QCOMPARE(window->router().askDraft(), std::nullopt);
    }

    // --- Timeline -----------------------------------------------------------------------------------

    // Only the newest 40 entries are built; "Earlier messages" grows the window to 120, a new chat
    // open goes back to 40; a streamed token changes only its own row.
    void timelineWindow() {
        auto view = makeView();
        QList<AskThreadMessage> many;
        for (int i = 1; i <= 41; ++i) many.append(message(QStringLiteral("m%1").arg(i), i, i % 2 ? "user" : "assistant", "x"));
        store->apply(many, false);
        ChatTimelineModel& rows = view->timeline()->rows();
        QCOMPARE(rows.shownEntries(), 40);
        QVERIFY(rows.hasEarlier());
        QAbstractButton* earlier = view->findChild<QAbstractButton*>(QStringLiteral("chat.earlier"));
        QVERIFY(earlier);
        earlier->click();
        QCOMPARE(rows.window(), qsizetype(120));
        QCOMPARE(rows.shownEntries(), 41);
        QVERIFY(!rows.hasEarlier());
        window->router().setChatOpens(window->router().chatOpens() + 1);
        QCOMPARE(rows.window(), qsizetype(40));
        QCOMPARE(ChatTimelineModel::grownWindow(120), qsizetype(280));
        QCOMPARE(ChatTimelineModel::grownWindow(ChatTimelineModel::unlimited - 100), ChatTimelineModel::unlimited);

        AskThreadMessage reply = message("r", 42, "assistant", "Thin", "working");
        store->apply({reply}, false);
        store->live().ingest(reply);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        const int row = rows.rowOf(QStringLiteral("r"));
        Q_EMIT store->live().entryChanged(QStringLiteral("r"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), row);
        QCOMPARE(reset.size(), 0);
    }

    // Shown on its own (no main window opens the launch's gate), the screen loads its chat once it has
    // been drawn; the empty-chat hero is made only when the chat turns out empty.
    void loadsOnceDrawnAndMakesTheHeroWhenEmpty() {
        auto view = makeView();
        QVERIFY(!world->context().launchGate().contentReady());
        QVERIFY(!view->timeline()->madeHero());
        view->resize(700, 600);
        view->show();
        QTRY_VERIFY(store->loaded());
        // The chat may have loaded from the copy an earlier test left; the request then follows it.
        QTRY_COMPARE(service->requests("GET", "/api/world/ask/thread").size(), 1);
        QVERIFY(view->showsEmptyHero());
        QVERIFY(qobject_cast<EmptyAsk*>(view->timeline()->madeHero()));
        QVERIFY(view->timeline()->madeHero()->isVisibleTo(view.get()));
    }

    // A chat with only local notes counts as empty: the hero shows and the header hides its face.
    void emptyChat() {
        auto view = makeView();
        [](AskStore* store) -> QCoro::Task<> { co_await store->load(); }(store);
        QTRY_VERIFY(store->loaded());
        store->addLocalNote(QStringLiteral("Connection restored."), QStringLiteral("wifi"));
        QVERIFY(view->showsEmptyHero());
        QVERIFY(view->timeline()->hero()->isVisibleTo(view.get()));
        QVERIFY(!view->header()->faceShown());
        store->apply({message("q", 1, "user", "Hi")}, false);
        QVERIFY(!view->showsEmptyHero());
        QVERIFY(view->header()->faceShown());
    }

    // --- Header -------------------------------------------------------------------------------------

    void glyphSizes_data() {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("lift");
        QTest::newRow("search") << "magnifyingglass" << 19.0 << 0.0;
        QTest::newRow("computer") << "macwindow" << 19.0 << 0.0;
        QTest::newRow("new chat") << "square.and.pencil" << 20.5 << 2.0;
        QTest::newRow("menu") << "line.3.horizontal" << 18.0 << 0.0;
        QTest::newRow("other") << "plus" << 18.0 << 0.0;
    }
    void glyphSizes() {
        QFETCH(QString, symbol);
        QFETCH(qreal, size);
        QFETCH(qreal, lift);
        const SymbolName name = *SymbolName::find(symbol);
        QCOMPARE(ChatHeaderIcon::glyphSize(name), size);
        ChatHeaderIcon icon(name, QStringLiteral("x"), QStringLiteral("x"), 3, {});
        QCOMPARE(icon.glyphFrame().top(), 11 - lift);
        QCOMPARE(icon.glyphFrame().left(), 11.0 + 3);
    }

    void capsuleInset() {
        QCOMPARE(SideInsetCapsule::insetRect(QRectF(0, 0, 30, 44), 9), QRectF(7.5, 0, 15, 44));
        QCOMPARE(SideInsetCapsule::insetRect(QRectF(0, 0, 200, 44), 9), QRectF(9, 0, 182, 44));
        QCOMPARE(SideInsetCapsule::insetRect(QRectF(0, 0, 200, 44), 0), QRectF(0, 0, 200, 44));
    }

    // An unknown bot shows the main bot with its crown; the name presents the shown bot's page, and with
    // no bot ids at all the main bot's chat settings instead.
    void headerShowsTheRightBot() {
        auto view = makeView();
        ChatBotHeader* header = view->header();
        view->setSelectedAgentID(QStringLiteral("b2"));
        header->nameButton()->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.constLast().kind, Route::Kind::botPage);
        QCOMPARE(opened.constLast().id, QStringLiteral("b2"));
        QVERIFY(view->findChild<QWidget*>(QStringLiteral("route.botPage.b2")));
        view->setSelectedAgentID(QStringLiteral("gone"));
        QCOMPARE(header->name(), QStringLiteral("Zed"));
        QVERIFY(header->crownShown());
        view->setSelectedAgentID(QStringLiteral("b2"));
        QCOMPARE(header->name(), QStringLiteral("Ada"));
        QVERIFY(!header->crownShown());
        view->setSelectedAgentID(QStringLiteral("b1"));
        QVERIFY(header->crownShown());

        view->setSelectedAgentID(std::nullopt);
        model->setMainBotID(std::nullopt);
        model->setAgents({});
        QCOMPARE(header->name(), model->mainBotName());
        QCOMPARE(header->faceKey(), QStringLiteral("ops"));
        header->nameButton()->click();
        QTRY_VERIFY(view->findChild<QDialog*>(QStringLiteral("route.botChatSettings.")));
        QCOMPARE(opened.constLast().kind, Route::Kind::botChatSettings);
    }

    // The computer button shows unless the service lacks the live screen; inset and nudges only once
    // it is known to be there.
    void computerButtonFollowsTheFeature() {
        auto view = makeView();
        auto* computer = view->findChild<ChatHeaderIcon*>(QStringLiteral("chat.header.computer"));
        auto* search = view->findChild<ChatHeaderIcon*>(QStringLiteral("chat.header.search"));
        auto* newChat = view->findChild<ChatHeaderIcon*>(QStringLiteral("chat.header.new"));
        QVERIFY(computer && search && newChat);
        QVERIFY(computer->isVisibleTo(view.get()));
        QCOMPARE(search->nudge(), 0.0);
        account->features().record(ServerFeatures::Feature::computerScreen, true);
        QCOMPARE(search->nudge(), 9.0);
        QCOMPARE(newChat->nudge(), -9.0);
        account->features().record(ServerFeatures::Feature::computerScreen, false);
        QVERIFY(!computer->isVisibleTo(view.get()));
        QCOMPARE(search->nudge(), 0.0);
    }

    // A listed bot opens in place; another pushes its page, which hides the header buttons until the
    // way back.
    void openingBotsAndPages() {
        auto view = makeView();
        view->openBot(QStringLiteral("b2"));
        QCOMPARE(view->selectedAgentID(), std::optional<QString>(QStringLiteral("b2")));
        QVERIFY(view->path().isEmpty());
        view->openBot(QStringLiteral("stranger"));
        QCOMPARE(view->path(), (QList<AskView::Place>{{AskView::Place::Kind::agent, "stranger"}}));
        QVERIFY(view->currentPage()->findChild<QWidget*>(QStringLiteral("route.botPage.stranger")));
        QVERIFY(!view->headerButtons()->isVisibleTo(view.get()));
        view->findChild<QAbstractButton*>(QStringLiteral("page.back"))->click();
        QVERIFY(view->path().isEmpty());
        QVERIFY(view->headerButtons()->isVisibleTo(view.get()));

        view->push({AskView::Place::Kind::computer, {}});
        QVERIFY(view->currentPage()->findChild<QWidget*>(QStringLiteral("route.computerPage.")));
        view->findChild<QAbstractButton*>(QStringLiteral("page.back"))->click();

        // The header's Automations opens the chat's routines page: the automations, over the chat.
        view->findChild<ChatHeaderIcon*>(QStringLiteral("chat.header.automations"))->click();
        QCOMPARE(view->path(), (QList<AskView::Place>{{AskView::Place::Kind::routines, {}}}));
        QVERIFY(view->currentPage()->findChild<QWidget*>(QStringLiteral("route.automations.")));
    }

    // A reply's "What I knew" presents its record, naming the answer and the bot that answered; the
    // computer button presents the live screen.
    void sheetsByRoute() {
        AskThreadMessage reply = message("r1", 2, "assistant", "Done.");
        reply.hasContext = true;
        reply.employeeId = QStringLiteral("b2");
        store->apply({message("q1", 1, "user", "Go"), reply}, false);
        auto view = makeView();
        view->resize(720, 640);
        view->show();
        QTRY_VERIFY(view->timeline()->rowWidget(QStringLiteral("r1")));
        QVERIFY(view->timeline()->rowWidget(QStringLiteral("r1"))->runMenuItem(QStringLiteral("What I knew")));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.constLast().kind, Route::Kind::knew);
        QCOMPARE(opened.constLast().id, QStringLiteral("r1"));
        QCOMPARE(opened.constLast().detail, QStringLiteral("b2"));
        QVERIFY(view->findChild<QDialog*>(QStringLiteral("route.knew.r1")));

        view->findChild<ChatHeaderIcon*>(QStringLiteral("chat.header.computer"))->click();
        QCOMPARE(opened.constLast().kind, Route::Kind::liveScreen);
        // Each row built left its mark.
        QVERIFY(view->timeline()->probe().rows() >= 2);
    }

    // The timeline's notes are status lines: a plain one with its text, and the "earlier" one, which
    // takes the chat back to the main chat.
    void notesAreStatusLines() {
        store->switchChat(QStringLiteral("c-2"));
        store->apply({message("q1", 1, "user", "Go")}, false);
        store->addLocalNote(QStringLiteral("Connection restored."), QStringLiteral("wifi"));
        store->addLocalNote(QStringLiteral("earlier"), QStringLiteral("clock"));
        auto view = makeView();
        view->resize(720, 640);
        view->show();
        QTRY_COMPARE(view->timeline()->findChildren<StatusNote*>().size(), 2);
        StatusNote* plain = nullptr;
        StatusNote* earlier = nullptr;
        for (StatusNote* note : view->timeline()->findChildren<StatusNote*>())
            (note->form() == StatusNote::Form::earlier ? earlier : plain) = note;
        QVERIFY(plain && earlier);
        QCOMPARE(plain->accessibleName(), QStringLiteral("Connection restored."));
        earlier->findChild<QAbstractButton*>(QStringLiteral("chat.earlier"))->click();
        QCOMPARE(store->chatId(), std::nullopt);
    }

    // The face plays what happened: a stopped reply an error, a bot's approval an approval, the
    // user's own messages nothing.
    void faceReactions() {
        auto view = makeView();
        AskThreadMessage working = message("a1", 2, "assistant", "", "working");
        store->apply({message("q1", 1, "user", "Hi"), working}, false);
        QVERIFY(!view->headerEvent());
        AskThreadMessage stopped = working;
        stopped.state = QStringLiteral("stopped");
        stopped.updatedAt = QStringLiteral("2026-12-16T10:00:09Z");
        store->apply({stopped}, false);
        QVERIFY(view->headerEvent());
        QVERIFY(view->headerEvent()->kind == BotEvent::error);
        const QUuid before = view->headerEvent()->id;
        store->apply({message("q2", 3, "user", "Again")}, false);
        QCOMPARE(view->headerEvent()->id, before);
        AskThreadMessage approval = message("p", 4, "assistant", "May I?");
        approval.kind = QStringLiteral("approval");
        store->apply({approval}, false);
        QVERIFY(view->headerEvent()->kind == BotEvent::approval);
    }

    // --- Composer -----------------------------------------------------------------------------------

    // The mode control shows for every mode but auto, orange in full ops; editing a waiting turn puts
    // its words under the draft.
    void modeControlAndWaitingTurns() {
        auto view = makeView();
        Composer* composer = view->composer();
        QVERIFY(!composer->modeButton()->isVisibleTo(view.get()));
        bool done = false;
        [](ChatModes* modes, bool* done) -> QCoro::Task<> {
            co_await modes->setMode(PermissionMode::plan, QStringLiteral("main:main"));
            *done = true;
        }(&account->modes(), &done);
        QTRY_VERIFY(done);
        QVERIFY(composer->modeButton()->isVisibleTo(view.get()));
        QCOMPARE(composer->modeButton()->accessibleName(), QStringLiteral("recon mode"));
        QVERIFY(composer->modeButton()->systemName() == SymbolName("binoculars"));

        QueuedTurn turn{QUuid::createUuid(), QStringLiteral("W"), {}, std::nullopt};
        view->setDraft(QStringLiteral("D"));
        composer->editQueuedTurn(turn);
        QCOMPARE(view->draft(), QStringLiteral("D\nW"));
        view->setDraft(QStringLiteral(" "));
        composer->editQueuedTurn(turn);
        QCOMPARE(view->draft(), QStringLiteral(" \nW"));
    }
};

QL_TEST(AskViewChromeTest)
#include "tst_AskViewChrome.moc"
