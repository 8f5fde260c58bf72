#include "tests/ChatScreen/AskViewCase.h"
#include "tests/support/TestMain.h"

#include "Quorlith/Platform/LowPower.h"

#include <QAccessible>
#include <QScrollBar>

// Reading and sending: what the chat screen reads, and every way a turn leaves it.
class AskViewTest : public AskViewCase {
    Q_OBJECT
private Q_SLOTS:
    // --- Reading ------------------------------------------------------------------------------

    // The first read fails: the chat says so in its error row. F5 (or Ctrl+R) reads the chat again from
    // its start; the chat that comes takes the error row's place.
    void reloadKeysReadTheChatAgain() {
        service->on("GET", "/api/world/ask/thread", FakeService::Response::json(R"({"error":"Down."})", 500));
        auto view = makeView();
        view->resize(800, 700);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        ChatTimelineModel& rows = view->timeline()->rows();
        QTRY_VERIFY(rows.rowOf(QStringLiteral("#error")) >= 0);

        const QByteArray chat = R"({"stored":true,"cursor":5,"messages":[
            {"id":"m1","seq":1,"role":"user","kind":"question","body":"Hello","state":"done","at":"2026-12-16T10:00:00Z"}]})";
        service->on("GET", "/api/world/ask/thread", FakeService::Response::json(chat));
        service->clearRequests();
        view->composer()->field()->setFocus();
        QTest::keyClick(view->composer()->field(), Qt::Key_F5);
        QTRY_VERIFY(rows.rowOf(QStringLiteral("m1")) >= 0);
        QCOMPARE(rows.rowOf(QStringLiteral("#error")), -1);
        QVERIFY(!service->requests("GET", "/api/world/ask/thread").isEmpty());
        QCOMPARE(QUrlQuery(QUrl(service->requests("GET", "/api/world/ask/thread").first().path).query()).queryItemValue("since"),
                 QStringLiteral("0"));

        // With the chat loaded the poll asks from the cursor on; the reload asks for all of it again.
        QTRY_COMPARE(store->cursor(), 5);
        service->clearRequests();
        QTest::keyClick(view->composer()->field(), Qt::Key_R, Qt::ControlModifier);
        const auto readFromTheStart = [this] {
            const QList<FakeService::Request> reads = service->requests("GET", "/api/world/ask/thread");
            return std::any_of(reads.cbegin(), reads.cend(), [](const FakeService::Request& request) {
                return QUrlQuery(QUrl(request.path).query()).queryItemValue("since") == QLatin1String("0");
            });
        };
        QTRY_VERIFY(readFromTheStart());
        QCOMPARE(rows.rowOf(QStringLiteral("m1")) >= 0, true);
    }

    // --- Sending --------------------------------------------------------------------------------

    // Return sends the draft; Shift or Alt+Return adds a line break at the end, wherever the caret is;
    // a draft of spaces sends nothing.
    void returnSendsAndShiftReturnBreaksAtTheEnd() {
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("Plan\nthe week", "Sure."));
        auto view = makeView();
        ComposerField* field = view->composer()->field();
        QCOMPARE(field->objectName(), QStringLiteral("composer.field"));
        QCOMPARE(field->placeholderText(), QStringLiteral("Message Zed"));

        field->setPlainText(QStringLiteral("   \n "));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(view->sent(), 0);

        field->setPlainText(QStringLiteral("Plan"));
        QTextCursor start = field->textCursor();
        start.movePosition(QTextCursor::Start);
        field->setTextCursor(start);
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(view->draft(), QStringLiteral("Plan\n"));
        QTest::keyClick(field, Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(view->draft(), QStringLiteral("Plan\n\n"));
        view->setDraft(QStringLiteral("Plan\nthe week"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(view->draft().isEmpty());
        QCOMPARE(view->sent(), 1);
        QVERIFY(store->messages().last().id.startsWith(QStringLiteral("local-a-")));
        QTRY_COMPARE(posts().size(), 1);
        QCOMPARE(posts().first().value("message").toString(), QStringLiteral("Plan\nthe week"));
        QVERIFY(!posts().first().contains("agentId"));
        QTRY_VERIFY(!store->sending());
    }

    // To assistive technology the field is an editable text whose action "Send" sends as Return
    // does; a draft of spaces sends nothing.
    void theFieldsSendActionSends() {
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("Hello", "Hi."));
        auto view = makeView();
        ComposerField* field = view->composer()->field();
        QAccessibleInterface* described = QAccessible::queryAccessibleInterface(field);
        QVERIFY(described);
        QCOMPARE(described->role(), QAccessible::EditableText);
        QCOMPARE(described->text(QAccessible::Name), QStringLiteral("Message Zed"));
        QAccessibleActionInterface* actions = described->actionInterface();
        QVERIFY(actions && actions->actionNames().contains(QStringLiteral("Send")));
        field->setPlainText(QStringLiteral("  \n"));
        actions->doAction(QStringLiteral("Send"));
        QCOMPARE(view->sent(), 0);

        QAccessibleEditableTextInterface* editing = described->editableTextInterface();
        QVERIFY(editing);
        field->clear();
        editing->insertText(0, QStringLiteral("Hello"));
        QCOMPARE(view->draft(), QStringLiteral("Hello"));
        QAccessibleTextInterface* text = described->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 5);
        QCOMPARE(text->text(1, 3), QStringLiteral("el"));
        actions->doAction(QStringLiteral("Send"));
        QVERIFY(view->draft().isEmpty());
        QCOMPARE(view->sent(), 1);
        QTRY_COMPARE(posts().size(), 1);
        QCOMPARE(posts().first().value("message").toString(), QStringLiteral("Hello"));
        QTRY_VERIFY(!store->sending());
    }

    // What travels with a turn: the mode stored for this chat (auto left out when it is only the
    // default), the effort only for a model with efforts (stored before default), the engine's pick.
    void turnCarriesModeEffortAndPick_data() {
        QTest::addColumn<QString>("storedMode");   // empty: none
        QTest::addColumn<QStringList>("efforts");  // the model's
        QTest::addColumn<QString>("defaultEffort");
        QTest::addColumn<QString>("storedEffort");
        QTest::addColumn<QString>("mode");         // empty: not sent
        QTest::addColumn<QString>("effort");
        QTest::newRow("nothing stored, default auto") << "" << QStringList{} << "" << "" << "" << "";
        QTest::newRow("auto stored is sent") << "auto" << QStringList{} << "" << "" << "auto" << "";
        QTest::newRow("plan stored") << "plan" << QStringList{} << "" << "" << "plan" << "";
        QTest::newRow("no efforts: none even when stored") << "" << QStringList{} << "high" << "high" << "" << "";
        QTest::newRow("default effort") << "" << QStringList{"low", "high"} << "low" << "" << "" << "low";
        QTest::newRow("stored beats default") << "" << QStringList{"low", "high"} << "low" << "high" << "" << "high";
    }
    void turnCarriesModeEffortAndPick() {
        QFETCH(QString, storedMode);
        QFETCH(QStringList, efforts);
        QFETCH(QString, defaultEffort);
        QFETCH(QString, storedEffort);
        QFETCH(QString, mode);
        QFETCH(QString, effort);
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("Go", "Done."));
        ChatModes& modes = account->modes();
        if (!storedMode.isEmpty()) {
            QObject waiter;
            bool done = false;
            [](PermissionMode m, ChatModes* modes, bool* done) -> QCoro::Task<> {
                co_await modes->setMode(m, QStringLiteral("main:main"));
                *done = true;
            }(*PermissionModes::fromString(storedMode), &modes, &done);
            QTRY_VERIFY(done);
        }
        if (!storedEffort.isEmpty()) modes.setEffort(storedEffort, QStringLiteral("m-1"));
        modes.setPick(QStringLiteral("fast"), QStringLiteral("eng"));
        QJsonObject m1{{"id", "m-1"}, {"name", "Model one"}};
        if (!efforts.isEmpty()) m1.insert("efforts", QJsonArray::fromStringList(efforts));
        if (!defaultEffort.isEmpty()) m1.insert("defaultEffort", defaultEffort);
        const QJsonObject engine{{"id", "eng"}, {"kind", "key"}, {"provider", "openai"}, {"label", "OpenAI"},
                                 {"ready", true}, {"models", QJsonArray{m1}}};
        serveEngines(QJsonDocument(QJsonObject{{"engines", QJsonArray{engine}}}).toJson());
        ModelStore& models = account->models();
        models.choose(*models.engine(QStringLiteral("eng")), QStringLiteral("m-1"));
        auto view = makeView();
        QCOMPARE(view->composer()->modelLogo(), QStringLiteral("openai"));
        type(*view, QStringLiteral("Go"));
        QTRY_COMPARE(posts().size(), 1);
        const QJsonObject body = posts().first();
        QCOMPARE(body.value("permissionMode").toString(), mode);
        QCOMPARE(body.value("effort").toString(), effort);
        QCOMPARE(body.value("engine").toString(), QStringLiteral("eng"));
        QCOMPARE(body.value("machine").toString(), QStringLiteral("studio"));
        QCOMPARE(body.value("pick").toString(), QStringLiteral("fast"));
    }

    // A message that only switches the model sends nothing; no AI or a blocked engine shows its card
    // and keeps the draft; a dismissed card goes away.
    void checksBeforeSending() {
        serveEngines(R"({"engines":[
          {"id":"sub:claude-code@studio","kind":"subscription","provider":"claude-code","label":"Claude Code","ready":true,
           "machine":"studio","models":[{"id":"opus","name":"Claude Opus"}]},
          {"id":"sub:codex-cli@attic","kind":"subscription","provider":"codex-cli","label":"Codex","ready":false,
           "machine":"attic","reason":"Codex is signed out on attic."}]})");
        ModelStore& models = account->models();
        auto view = makeView();
        type(*view, QStringLiteral("use opus"));
        QVERIFY(view->draft().isEmpty());
        QCOMPARE(view->sent(), 0);
        QCOMPARE(models.selection()->model, std::optional<QString>(QStringLiteral("opus")));

        models.choose(*models.engine(QStringLiteral("sub:codex-cli@attic")), std::nullopt);
        type(*view, QStringLiteral("Hello"));
        QVERIFY(view->askedUnavailable());
        QVERIFY(qobject_cast<EngineUnavailableCard*>(view->engineCard()));
        QCOMPARE(view->draft(), QStringLiteral("Hello"));

        serveEngines(R"({"engines":[],"needsAi":true})");
        QVERIFY(!view->engineCard());
        QTest::keyClick(view->composer()->field(), Qt::Key_Return);
        QCOMPARE(view->draft(), QStringLiteral("Hello"));
        QVERIFY(view->askedWithoutAI());
        QVERIFY(qobject_cast<ConnectAICard*>(view->connectAICard()));
        view->connectAICard()->findChild<QAbstractButton*>(QStringLiteral("approval-connect-ai-later"))->click();
        QTRY_VERIFY(!view->askedWithoutAI());
        QVERIFY(!view->connectAICard());

        // On screen, the card comes up from 12 below as it fades in (the ask's spring) and goes back
        // down as it fades out (the dismissal's), then is gone.
        view->resize(800, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTest::keyClick(view->composer()->field(), Qt::Key_Return);
        QPointer<QWidget> card = view->connectAICard();
        QVERIFY(card);
        // 16 in from either side of the area, 8 above the composer.
        QTRY_COMPARE(view->composer()->geometry().top() - card->geometry().bottom() - 1, 8);
        QCOMPARE(card->geometry().left(), 16);
        QCOMPARE(card->parentWidget()->width() - card->geometry().right() - 1, 16);
        std::optional<QLTransition::Run> run = QLTransition::lastRun(card);
        QVERIFY(run && run->transition == QLTransition::Transition::arrival && run->moves);
        QCOMPARE(run->animation.response, 0.4);
        card->findChild<QAbstractButton*>(QStringLiteral("approval-connect-ai-later"))->click();
        QTRY_VERIFY(!view->connectAICard());
        run = QLTransition::lastRun(card);
        QVERIFY(run && run->transition == QLTransition::Transition::leave && run->moves);
        QCOMPARE(run->animation.response, 0.3);
        QTRY_VERIFY(!card);
        QCOMPARE(view->sent(), 0);
        QVERIFY(posts().isEmpty());
    }

    // While a post runs, a second message waits (and counts as sent); "Send now" keeps it waiting; it
    // goes out when the reply ends.
    void busyQueuesAndHandsOff() {
        const auto posting = FakeService::hold();
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("First", "One.", posting));
        auto view = makeView();
        const int impacts = world->kit().haptics().mediumImpactCount();
        type(*view, QStringLiteral("First"));
        QVERIFY(store->sending());
        QTRY_COMPARE(posting->waiting(), 1);
        QCOMPARE(view->composer()->sendLabel(), QStringLiteral("Voice mode"));
        view->setDraft(QStringLiteral("Second"));
        QCOMPARE(view->composer()->sendLabel(), QStringLiteral("Send, it reaches Zed next"));
        QVERIFY(view->composer()->stopButton()->isVisibleTo(view.get()));
        const std::optional<QLTransition::Run> grew = QLTransition::lastRun(view->composer()->stopButton());
        QVERIFY(grew && grew->transition == QLTransition::Transition::arrival);
        QVERIFY(view->composer()->sendButton()->isVisibleTo(view.get()));
        QTest::keyClick(view->composer()->field(), Qt::Key_Return);
        QCOMPARE(view->sent(), 2);
        // Each turn sent or queued plays a medium impact.
        QCOMPARE(world->kit().haptics().mediumImpactCount(), impacts + 2);
        QCOMPARE(store->queued().size(), 1);
        QCOMPARE(view->composer()->strip()->turns().size(), 1);
        view->sendQueuedNow(store->queued().first());
        QCOMPARE(store->queued().size(), 1);
        QCOMPARE(posts().size(), 1);

        posting->release();
        QTRY_COMPARE(posts().size(), 2);
        QCOMPARE(posts().at(1).value("message").toString(), QStringLiteral("Second"));
        QVERIFY(store->queued().isEmpty());
    }

    // On screen, a turn that waits comes into the strip on the queueing spring (the strip's own for
    // others), scaled from its corner as it fades in.
    void aQueuedTurnComesOnTheQueueingSpring() {
        const auto posting = FakeService::hold();
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("First", "One.", posting));
        // An AI is connected (the screen reloads the models when it shows).
        serveEngines(R"({"engines":[{"id":"sub:claude-code@studio","kind":"subscription","provider":"claude-code",
          "label":"Claude Code","ready":true,"machine":"studio","models":[{"id":"opus","name":"Claude Opus"}]}]})");
        auto view = makeView();
        view->resize(800, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        view->setDraft(QStringLiteral("First"));
        view->composer()->submit();
        QTRY_COMPARE(posting->waiting(), 1);
        view->setDraft(QStringLiteral("Second"));
        view->composer()->submit();
        QTRY_COMPARE(view->composer()->strip()->turns().size(), 1);
        QWidget* row = view->composer()->strip()->findChild<QWidget*>(QStringLiteral("chat.queue.sendNow"));
        while (row && row->parentWidget() != view->composer()->strip()) row = row->parentWidget();
        const std::optional<QLTransition::Run> queued = QLTransition::lastRun(row);
        QVERIFY(queued && queued->transition == QLTransition::Transition::arrival && !queued->atOnce);
        if (queued->animation.isSpring) QCOMPARE(queued->animation.response, 0.25);
        else QCOMPARE(queued->animation.durationMs, 180);
        posting->release();
        QTRY_COMPARE(posts().size(), 2);
    }

    // "Try again" on a reply asks the question before it again as the composer would: with the
    // composer's files, emptying the composer, and through the checks before sending.
    void tryAgainGoesThroughAsk() {
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("Old question", "Again."));
        auto view = makeView();
        store->apply({message("q1", 1, "user", "Old question"), message("a1", 2, "assistant", "Meh.")}, false);
        view->setDraft(QStringLiteral("my next words"));
        view->files().setFiles({{QStringLiteral("a.txt"), QStringLiteral("text/plain"), QStringLiteral("aGk=")}});
        view->tryAgain(store->messages().at(1));
        QTRY_COMPARE(posts().size(), 1);
        QCOMPARE(posts().first().value("message").toString(), QStringLiteral("Old question"));
        QCOMPARE(posts().first().value("attachments").toArray().size(), 1);
        QVERIFY(view->draft().isEmpty());
        QVERIFY(view->files().files().isEmpty());

        // With no AI connected it shows the card and sends nothing.
        serveEngines(R"({"engines":[],"needsAi":true})");
        store->apply({message("q2", 3, "user", "Another"), message("a2", 4, "assistant", "Hm.")}, false);
        view->tryAgain(store->messages().last());
        QTRY_VERIFY(view->askedWithoutAI());
        QCOMPARE(posts().size(), 1);

        // A question that only switched the model switches it again and sends nothing.
        serveEngines(R"({"engines":[{"id":"sub:claude-code@studio","kind":"subscription","provider":"claude-code",
          "label":"Claude Code","ready":true,"machine":"studio","models":[{"id":"opus","name":"Claude Opus"}]}]})");
        store->apply({message("q3", 5, "user", "use opus"), message("a3", 6, "assistant", "Switched.")}, false);
        view->tryAgain(store->messages().last());
        QTRY_COMPARE(account->models().selection()->model, std::optional<QString>(QStringLiteral("opus")));
        QCOMPARE(posts().size(), 1);
    }

    // Editing puts the message into the composer with its banner; sending clears the mode and adds a
    // new question, the old one stays.
    void editingTheLastMessage() {
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("Better words", "OK."));
        auto view = makeView();
        store->apply({message("q1", 1, "user", "Old words"), message("a1", 2, "assistant", "Hm.")}, false);
        view->editMessage(store->messages().first());
        QCOMPARE(view->draft(), QStringLiteral("Old words"));
        QVERIFY(view->editing());
        QVERIFY(view->composer()->editingBanner()->isVisibleTo(view.get()));
        // The banner rises in from the bottom edge.
        const std::optional<QLTransition::Run> rose = QLTransition::lastRun(view->composer()->editingBanner());
        QVERIFY(rose && rose->transition == QLTransition::Transition::arrival);
        view->setDraft(QStringLiteral("Better words"));
        QTest::keyClick(view->composer()->field(), Qt::Key_Return);
        QVERIFY(!view->editing());
        QCOMPARE(store->messages().first().body, QStringLiteral("Old words"));
        QCOMPARE(store->messages().at(2).body, QStringLiteral("Better words"));
        // "Stop editing" leaves the mode and empties the draft.
        view->editMessage(store->messages().first());
        view->composer()->stopEditing();
        QVERIFY(!view->editing());
        QVERIFY(view->draft().isEmpty());
    }

    // A finished reply's "ask" action fills an empty composer, only in the main chat with nothing
    // waiting and no edit.
    void suggestionFillsAnEmptyComposer() {
        auto view = makeView();
        AskThreadMessage working = message("a1", 2, "assistant", "", "working");
        store->apply({message("q1", 1, "user", "Hi"), working}, false);
        AskThreadMessage done = working;
        done.state = QStringLiteral("done");
        done.body = QStringLiteral("Hello.");
        AskReplyAction suggestion;
        suggestion.kind = QStringLiteral("ask");
        suggestion.label = QStringLiteral("Show me the plan");
        done.actions = {suggestion};
        done.updatedAt = QStringLiteral("2026-12-16T10:00:05Z");
        store->apply({done}, false);
        QCOMPARE(view->draft(), QStringLiteral("Show me the plan"));

        // The service's default bot name in a suggestion is the main bot's.
        view->setDraft(QString());
        done.actions.first().label = QStringLiteral("Ask Zev");
        done.updatedAt = QStringLiteral("2026-12-16T10:00:06Z");
        store->apply({done}, false);
        view->suggestFollowUp(QStringLiteral("a1"), std::nullopt);
        QCOMPARE(view->draft(), QStringLiteral("Zed"));

        view->setDraft(QString());
        view->setSelectedAgentID(QStringLiteral("b2"));
        view->suggestFollowUp(QStringLiteral("a1"), std::nullopt);
        QVERIFY(view->draft().isEmpty());
    }

    // A message of files alone goes out with the words "(see the attached image)"; with nothing to
    // send the send button opens voice mode.
    void filesAloneAndVoiceMode() {
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("(see the attached image)", "Nice."));
        auto view = makeView();
        QCOMPARE(view->composer()->sendButton()->accessibleName(), QStringLiteral("Voice mode"));
        QVERIFY(view->composer()->talkButton()->isVisibleTo(view.get()));
        view->composer()->sendButton()->click();
        QTRY_VERIFY(view->findChild<QDialog*>(QStringLiteral("composer.voiceMode")));

        view->files().setFiles({{QStringLiteral("Photo 1.jpg"), QStringLiteral("image/jpeg"), QStringLiteral("aGk=")}});
        QCOMPARE(view->composer()->sendButton()->accessibleName(), QStringLiteral("Send"));
        QVERIFY(!view->composer()->talkButton()->isVisibleTo(view.get()));
        QTest::keyClick(view->composer()->field(), Qt::Key_Return);
        QVERIFY(view->files().isEmpty());
        QTRY_COMPARE(posts().size(), 1);
        QCOMPARE(posts().first().value("message").toString(), QStringLiteral("(see the attached image)"));
        QCOMPARE(posts().first().value("attachments").toArray().size(), 1);
    }

    // A turn sent while the bot still writes its reply waits; it goes out once the reply is done.
    void queueGoesOutWhenTheReplyEnds() {
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("Next", "Sure."));
        auto view = makeView();
        AskThreadMessage working = message("a1", 2, "assistant", "Writing", "working");
        store->apply({message("q1", 1, "user", "Hi"), working}, false);
        type(*view, QStringLiteral("Next"));
        QCOMPARE(store->queued().size(), 1);
        QVERIFY(posts().isEmpty());
        AskThreadMessage done = working;
        done.state = QStringLiteral("done");
        done.updatedAt = QStringLiteral("2026-12-16T10:00:07Z");
        store->apply({done}, false);
        QTRY_COMPARE(posts().size(), 1);
        QCOMPARE(posts().first().value("message").toString(), QStringLiteral("Next"));
        QVERIFY(store->queued().isEmpty());
    }

    // Dictation writes after the draft; "Cancel" puts the exact draft back, "Done" keeps the words.
    void dictation() {
        auto* heard = new HeardDictation;
        ComposerAttachments files;
        Composer composer(world->kit(), *model, *store, account->modes(), files, account->models(), account->modelCatalog(),
                          *window, account->api(), {}, std::unique_ptr<Dictation>(heard));
        composer.setDraft(QStringLiteral("Draft  "));
        composer.toggleDictation();
        QVERIFY(composer.listening());
        QVERIFY(composer.listeningRow()->isVisibleTo(&composer));
        QVERIFY(!composer.inputRow()->isVisibleTo(&composer));
        heard->hear(QStringLiteral("and more"));
        QCOMPARE(composer.draft(), QStringLiteral("Draft   and more"));
        composer.cancelDictation();
        QCOMPARE(composer.draft(), QStringLiteral("Draft  "));
        QVERIFY(!composer.listening());
        composer.toggleDictation();
        heard->hear(QStringLiteral("kept"));
        composer.finishDictation();
        QCOMPARE(composer.draft(), QStringLiteral("Draft   kept"));
        QVERIFY(composer.inputRow()->isVisibleTo(&composer));
    }

    // The search's message goes to its row after the wait, with every entry built, and the list stays
    // there (the wider window is the same chat, not a new opening); "main" as a chat is the main chat.
    void searchResults() {
        auto view = viewOfSixty();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        ChatTimelineView* timeline = view->timeline();
        QTRY_VERIFY(timeline->keeper().revealed() && !timeline->keeper().nextDue());
        view->setSelectedAgentID(QStringLiteral("b2"));
        view->openSearchedMessage(QStringLiteral("m3"));
        QCOMPARE(view->selectedAgentID(), std::nullopt);
        QCOMPARE(timeline->rows().window(), ChatTimelineModel::unlimited);
        QVERIFY(timeline->target().isEmpty());
        QTRY_COMPARE(timeline->target(), QStringLiteral("m3"));
        const int row = timeline->rows().rowOf(QStringLiteral("m3"));
        QVERIFY(row >= 0);
        // Once the keeper has nothing more to do, the hit is still in view and nothing follows the bottom.
        QTRY_VERIFY(!timeline->keeper().nextDue());
        // The list glides there on the scroll's spring.
        const auto hit = [&] { return timeline->list()->visualRect(timeline->list()->model()->index(row, 0)); };
        QTRY_VERIFY2(timeline->list()->viewport()->rect().intersects(hit()), qPrintable(QStringLiteral("m3 at %1").arg(hit().y())));
        QVERIFY(!timeline->keeper().follow());

        view->openSearchedChat(QStringLiteral("c-2"));
        QCOMPARE(store->chatId(), std::optional<QString>(QStringLiteral("c-2")));
        QCOMPARE(view->draftKey(), QStringLiteral("main:c-2"));
        view->openSearchedChat(QStringLiteral("main"));
        QCOMPARE(store->chatId(), std::nullopt);
    }

    // A send brings the list down from where the person left it on the scroll's spring, not in one
    // step; while the computer saves power it goes at once.
    void aSendGlidesToTheNewestRow() {
        auto view = viewOfSixty();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        ChatTimelineView* timeline = view->timeline();
        QTRY_VERIFY(timeline->keeper().revealed() && !timeline->keeper().nextDue());
        QScrollBar* bar = timeline->list()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        for (const bool saving : {false, true}) {
            world->kit().lowPower().setOverride(saving);
            bar->setValue(0);
            QVERIFY(!timeline->keeper().follow());
            timeline->followSend();
            if (saving) {
                QCOMPARE(bar->value(), bar->maximum());
            } else {
                QVERIFY(bar->value() < bar->maximum());
                QTRY_COMPARE(bar->value(), bar->maximum());
            }
            QTRY_VERIFY(!timeline->keeper().nextDue());
        }
        world->kit().lowPower().setOverride(std::nullopt);
    }

    // The shell's other notices open their sheets; a bot made there is picked once the list has it.
    void sheetsFromNotices() {
        std::function<void(const QString&)> made;
        world->screens().addSheet(Route::Kind::newBot, [&](Navigator&, const Route&, std::function<void(const QString&)> done,
                                                           QWidget* parent) -> QDialog* {
            made = done;
            auto* sheet = new QDialog(parent);
            sheet->setObjectName(QStringLiteral("made"));
            return sheet;
        });
        auto view = makeView();
        Notices& notices = world->context().notices();
        notices.post(AskView::searchChatsNotice);
        QVERIFY(view->findChild<QDialog*>(QStringLiteral("sheet.search")));
        notices.post(AskView::makeBotNotice);
        QVERIFY(view->findChild<QDialog*>(QStringLiteral("made")));
        QVERIFY(made);
        made(QStringLiteral("unknown"));
        made(QStringLiteral("b2"));
        QTRY_COMPARE(view->selectedAgentID(), std::optional<QString>(QStringLiteral("b2")));
    }

    // The bot picked last comes back when the screen shows, if it is in the list then.
    void reopensTheLastBot() {
        world->context().preferences().setString(QStringLiteral("ql.mac.chat.bot"), QStringLiteral("b2"));
        auto view = makeView();
        QCOMPARE(view->selectedAgentID(), std::nullopt);
        view->show();
        QCOMPARE(view->selectedAgentID(), std::optional<QString>(QStringLiteral("b2")));
        view->setSelectedAgentID(std::nullopt);
        QVERIFY(!world->context().preferences().contains(QStringLiteral("ql.mac.chat.bot")));
    }
};

QL_TEST(AskViewTest)
#include "tst_AskView.moc"
