// The first-run store's lifecycle and sources: the draft and the pending setup across launches, the
// flags of closing, the name guess, the arrival's three days, the bot's face, and the file limits.

#include "tests/FirstRun/FirstRunRig.h"
#include "tests/support/TestMain.h"

#include <QFileInfo>
#include <QTest>

namespace {
BusinessSources::File file(const QString& type, qint64 bytes, const QString& name = QStringLiteral("f")) {
    BusinessSources::File f;
    f.name = name;
    f.type = type;
    f.data = QByteArray(bytes, 'x');
    return f;
}
}

class TestFirstRunStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three starts in turn: with nothing saved, with a draft written by hand, and with a draft
    // whose screen is unknown.
    void firstLaunchAndDraftRestore() {
        FirstRunRig rig;
        FirstRunStore& s = *rig.store;
        s.start(FirstRunStore::Mode::signedIn, {});
        QVERIFY(s.active());
        QCOMPARE(s.screen(), FirstRunStore::Screen::birth);
        QVERIFY(FirstRunStore::defaultNames.contains(s.botName()));
        QCOMPARE(s.botShape(), QStringLiteral("squircle"));
        // Nothing was flushed before this, so start itself has to save a first draft.
        QVERIFY(FirstRunDraft::load(rig.folder()));
        QVERIFY(s.marks().contains(QStringLiteral("signedIn")));

        FirstRunDraft draft;
        draft.screen = QStringLiteral("work");
        // The link is set but empty, which is not the same as unset: it has to overwrite whatever
        // the store holds.
        draft.link = QString();
        draft.botColor = QStringLiteral("#123456");
        draft.save(rig.folder());
        rig.remake();
        // Gives the new store a link before it starts, so that the empty one from the draft can be
        // seen to replace it.
        rig.store->setLink(QStringLiteral("kept.com"));
        // The name is already drawn before start runs. It is kept here because the draft carries
        // none and the store has to leave it alone.
        const QString name = rig.store->botName();
        rig.store->start(FirstRunStore::Mode::signedIn, {});
        QCOMPARE(rig.store->screen(), FirstRunStore::Screen::show);  // a read is never resumed
        QCOMPARE(rig.store->botName(), name);                        // an empty name keeps the drawn one
        QCOMPARE(rig.store->link(), QString());                      // an empty link is restored as empty
        QCOMPARE(rig.store->botColor(), QStringLiteral("#123456"));
        // A screen name the store does not know falls back to the first screen instead of failing.
        // start is called on a store that is already running, and it reads the draft again all the
        // same.
        draft.screen = QStringLiteral("elsewhere");
        draft.save(rig.folder());
        rig.store->start(FirstRunStore::Mode::signedIn, {});
        QCOMPARE(rig.store->screen(), FirstRunStore::Screen::birth);
    }

    void signedOutRestartKeepsPendingAndFiles() {
        FirstRunRig rig;
        FirstRunDraft draft;
        draft.botName = QStringLiteral("Otis");
        draft.save(rig.folder());
        // The draft says Otis and the pending setup says Remy, so the name shows which of the two
        // is applied last.
        PendingSetup pending;
        pending.botName = QStringLiteral("Remy");
        pending.website = QStringLiteral("harbor.com");
        pending.save(rig.prefs.app());
        rig.store->start(FirstRunStore::Mode::signedOut, {});
        QCOMPARE(rig.store->botName(), QStringLiteral("Remy"));  // the pending setup comes after the draft
        QCOMPARE(rig.store->link(), QStringLiteral("harbor.com"));

        rig.store->addFile(file(QStringLiteral("application/pdf"), 10, QStringLiteral("menu.pdf")));
        rig.store->flushDraft();
        // When signed out, the flush writes the picked files to the pending setup as well, not
        // just to the draft.
        QCOMPARE(PendingSetup::load(rig.prefs.app())->files->size(), 1);
        // No business name was typed, so the saved one is the guess made from the link.
        QCOMPARE(PendingSetup::load(rig.prefs.app())->business, QStringLiteral("harbor.com"));
        // The next launch, still signed out: the picked file is back and its copy stays.
        rig.remake();
        rig.store->start(FirstRunStore::Mode::signedOut, {});
        QCOMPARE(rig.store->files().size(), 1);
        QCOMPARE(rig.store->files().first().name, QStringLiteral("menu.pdf"));
        // Starting again must not rewrite the pending setup without its file, or the file would be
        // lost by the launch after that.
        QCOMPARE(PendingSetup::load(rig.prefs.app())->files->size(), 1);

        rig.store->keepForSignUp();
        // Both effects are there at once: the flag on the store, and the yes saved in the
        // preferences without a flush.
        QVERIFY(rig.store->wantsSignUp());
        QVERIFY(PendingSetup::load(rig.prefs.app())->saidYes);
    }

    // The account that left takes its first run along: a run it had open closes; a signed-out run the
    // welcome opened as the session ended (with the leaver's draft and pending setup read back) starts
    // over, and writes nothing of theirs again.
    void theAccountsRunGoesWithIt_data() {
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("its own run, signed in") << false;
        QTest::newRow("the welcome's, signed out") << true;
    }
    // Both rows save the same draft and pending setup and differ only in the mode they start in.
    // The store then has to drop everything from memory and from disk, and only the signed-out run
    // stays open.
    void theAccountsRunGoesWithIt() {
        QFETCH(bool, signedOut);
        FirstRunRig rig;
        FirstRunDraft draft;
        draft.botName = QStringLiteral("Otis");
        draft.link = QStringLiteral("otis-bakery.com");
        draft.screen = QStringLiteral("show");
        draft.save(rig.folder());
        PendingSetup pending;
        pending.botName = QStringLiteral("Otis");
        pending.website = QStringLiteral("otis-bakery.com");
        pending.save(rig.prefs.app());
        FirstRunStore& s = *rig.store;
        s.start(signedOut ? FirstRunStore::Mode::signedOut : FirstRunStore::Mode::signedIn, {});
        s.addFile(file(QStringLiteral("application/pdf"), 10, QStringLiteral("menu.pdf")));
        // Puts the run on disk first, so that the checks after forgetAccount show a removal and
        // not just files that never existed.
        s.flushDraft();
        QCOMPARE(s.botName(), QStringLiteral("Otis"));
        s.setBotName(QStringLiteral("Otis again"));
        s.saveDraft();  // a write still waiting when the account goes

        s.forgetAccount();
        // The signed-in run closes, while the signed-out one stays active but begins again at
        // birth with a newly drawn name.
        QCOMPARE(s.active(), signedOut);
        QCOMPARE(s.screen(), FirstRunStore::Screen::birth);
        QVERIFY(FirstRunStore::defaultNames.contains(s.botName()));
        QVERIFY(s.link().isEmpty());
        QVERIFY(s.files().isEmpty());
        QCOMPARE(FirstRunDraft::load(rig.folder()), std::nullopt);
        QVERIFY(!QFileInfo::exists(PendingSetup::folder(rig.folder())));
        // If forgetAccount had left the earlier write waiting, this flush would carry it out and
        // bring "Otis again" back to disk.
        s.flushDraft();
        QCOMPARE(FirstRunDraft::load(rig.folder()), std::nullopt);
    }

    // The later flag is set only when the user chose later and no read was running. The draft
    // survives only in the signed-out row, where it is still needed after sign-up.
    void closingFlags_data() {
        QTest::addColumn<bool>("later");
        QTest::addColumn<bool>("reading");
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<bool>("laterFlag");
        QTest::addColumn<bool>("draftKept");
        QTest::newRow("later while idle") << true << false << false << true << false;
        QTest::newRow("later while reading") << true << true << false << false << false;
        QTest::newRow("not later") << false << false << false << false << false;
        QTest::newRow("signed out keeps the draft") << true << false << true << true << true;
    }
    void closingFlags() {
        QFETCH(bool, later);
        QFETCH(bool, reading);
        QFETCH(bool, signedOut);
        QFETCH(bool, laterFlag);
        QFETCH(bool, draftKept);
        FirstRunRig rig;
        // Both read routes hold their answers, so a read that has started is still running when
        // close is called. Answered at once, the row could test a finished read instead.
        rig.server.on(QStringLiteral("POST"), QStringLiteral("/api/public/research"), FakeService::Response::json("{}").held(FakeService::hold()));
        rig.server.on(QStringLiteral("POST"), QStringLiteral("/api/world/quick-start"), FakeService::Response::json("{}").held(FakeService::hold()));
        FirstRunStore& s = *rig.store;
        s.start(signedOut ? FirstRunStore::Mode::signedOut : FirstRunStore::Mode::signedIn, {});
        if (reading) s.startReading();
        s.close(later);
        QVERIFY(!s.active());
        // Closing marks the user as onboarded in every row, whatever the reason. This flag is in
        // the standard preferences, while the later flag below is in the app's own.
        QCOMPARE(rig.prefs.standard().flag(FirstRunStore::onboardedKey), std::optional<bool>(true));
        // A key that was never written counts as false here; the test does not tell the two apart.
        QCOMPARE(rig.prefs.app().flag(FirstRunStore::laterKey).value_or(false), laterFlag);
        QCOMPARE(FirstRunDraft::load(rig.folder()).has_value(), draftKept);
        s.reopen(FirstRunStore::Mode::signedIn);
        // Reopening removes the key altogether rather than setting it to false, so the check is
        // for its presence.
        QVERIFY(!rig.prefs.app().contains(FirstRunStore::laterKey));
        QCOMPARE(s.screen(), FirstRunStore::Screen::show);
        // Also holds for the row that closed during a read: the held request must not leave the
        // work marked as running.
        QCOMPARE(s.work().state, FirstRunStore::Work::State::idle);
    }

    // The same call does nothing once the user is past the birth screen, and closes the run and
    // deletes its draft while they are still on it.
    void closeIfUnstartedOnlyOnBirth() {
        FirstRunRig rig;
        FirstRunStore& s = *rig.store;
        s.start(FirstRunStore::Mode::signedIn, {});
        s.setScreen(FirstRunStore::Screen::show);
        s.closeIfUnstarted();
        QVERIFY(s.active());
        s.setScreen(FirstRunStore::Screen::birth);
        s.saveDraft();  // a write still waiting must not bring the draft back
        s.closeIfUnstarted();
        s.flushDraft();
        QVERIFY(!s.active());
        QVERIFY(!FirstRunDraft::load(rig.folder()));
    }

    // The rows follow the order of preference: a typed name, then the link, then the description,
    // then a fixed fallback.
    void guessedName_data() {
        QTest::addColumn<QString>("businessName");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("about");
        QTest::addColumn<QString>("guess");
        QTest::newRow("typed name") << " Harbor\t" << "a.com" << "" << "Harbor";
        QTest::newRow("host") << "" << "www.harbor.com/menu, instagram.com/x" << "" << "harbor.com";
        // On a social site the host would name the platform, so the handle is used instead,
        // without its @.
        QTest::newRow("social handle") << "" << "instagram.com/@harborpine" << "" << "harborpine";
        // The text is trimmed and its first four words are kept.
        QTest::newRow("four words") << "" << "" << " We roast coffee beans by the sea " << "We roast coffee beans";
        QTest::newRow("nothing") << "" << "" << "" << "My business";
    }
    // The guess needs no running store: the three setters are enough, so start is not called.
    void guessedName() {
        QFETCH(QString, businessName);
        QFETCH(QString, link);
        QFETCH(QString, about);
        QFETCH(QString, guess);
        FirstRunRig rig;
        FirstRunStore& s = *rig.store;
        s.setBusinessName(businessName);
        s.setLink(link);
        s.setAbout(about);
        QCOMPARE(s.guessedBusinessName(), guess);
    }

    // The title is cut at the first separator and the part in front is kept. An ampersand is not a
    // separator, so "Harbor & Pine" stays whole.
    void nameFromTitle_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("bar") << "Harbor & Pine | Home" << "Harbor & Pine";
        QTest::newRow("en dash") << QString::fromUtf8("Harbor \xE2\x80\x93 Coffee") << "Harbor";
        QTest::newRow("hyphen") << "Harbor - Portland" << "Harbor";
        QTest::newRow("cut at 60") << QString(80, QLatin1Char('a')) << QString(60, QLatin1Char('a'));
        // With the separator in front nothing is left, and the result is an empty string rather
        // than the part after it.
        QTest::newRow("empty after the cut") << "| Home" << "";
    }
    void nameFromTitle() {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(FirstRunStore::nameFromTitle(title), name);
    }

    void arrivalKeepsThreeDays() {
        TestPreferences prefs;
        const QDateTime now(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
        FirstRunArrival arrival;
        arrival.business = QStringLiteral("Harbor");
        // Three days are 259,200 seconds, so this arrival is one second inside the limit and has
        // to come back unchanged.
        arrival.at = FirstRunArrival::referenceSeconds(now) - 259199;
        FirstRunStore::saveArrival(prefs.app(), arrival);
        QCOMPARE(FirstRunStore::loadRecentArrival(prefs.app(), now), std::optional<FirstRunArrival>(arrival));
        // Now exactly 259,200 seconds old, and already too old: the limit itself is not included.
        arrival.at -= 1;
        FirstRunStore::saveArrival(prefs.app(), arrival);
        QCOMPARE(FirstRunStore::loadRecentArrival(prefs.app(), now), std::nullopt);
        // Pins the zero point of the stored seconds to the start of 2001 in UTC. Moving it would
        // shift the age of every arrival already saved.
        QCOMPARE(FirstRunArrival::referenceSeconds(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)), 0.0);
    }

    void faceShuffleStepAndLook() {
        FirstRunRig rig;
        FirstRunStore& s = *rig.store;
        // Shape and colour are put back before each draw, so every one of the five draws has to
        // move away from the same face. A shuffle that could land on the current shape or colour
        // would look as if nothing had happened.
        for (quint64 draw = 0; draw < 5; ++draw) {
            s.setBotShape(QStringLiteral("squircle"));
            s.setBotColor(QStringLiteral("blue"));
            rig.nextDraw = draw;
            s.shuffleFace();
            QVERIFY(s.botShape() != QStringLiteral("squircle") && FirstRunStore::faceShapes.contains(s.botShape()));
            QVERIFY(s.botColor() != QStringLiteral("blue") && FirstRunStore::faceColors.contains(s.botColor()));
        }
        s.setBotShape(QStringLiteral("circle"));
        // Stepping back from circle gives cat and stepping on gives circle again, so the shapes
        // form a ring.
        s.stepShape(-1);
        QCOMPARE(s.botShape(), QStringLiteral("cat"));
        s.stepShape(+1);
        QCOMPARE(s.botShape(), QStringLiteral("circle"));
        // Not one of the ring's shapes, since the step back from circle led to cat. Stepping on
        // from an unknown shape starts at circle.
        s.setBotShape(QStringLiteral("hexagon"));
        s.stepShape(+1);
        QCOMPARE(s.botShape(), QStringLiteral("circle"));

        // An unknown shape is drawn as a squircle instead of failing, while a known colour name is
        // turned into its hex value.
        s.setBotShape(QStringLiteral("nothing"));
        s.setBotColor(QStringLiteral("teal"));
        QVERIFY(s.botLook().shape == BotShapeKind::squircle);
        QCOMPARE(s.botLook().hex, QStringLiteral("#1F9AA0"));
        // Colour names match in any case.
        s.setBotColor(QStringLiteral("Blue"));
        QCOMPARE(s.botLook().hex, QStringLiteral("#4F7FD9"));
        // Text that starts with # is passed on as it stands, with no check that it is a real hex
        // colour.
        s.setBotColor(QStringLiteral("#zz"));
        QCOMPARE(s.botLook().hex, QStringLiteral("#zz"));
    }

    void confirmNameSavesTheIdentity() {
        FirstRunRig rig;
        rig.server.on(QStringLiteral("PUT"), QStringLiteral("/api/world/agent-identity"), FakeService::Response::empty(204));
        FirstRunStore& s = *rig.store;
        s.start(FirstRunStore::Mode::signedIn, {});
        s.setBotName(QStringLiteral("   "));
        // A name of spaces alone is refused, and the run stays on the birth screen.
        s.confirmName();
        QCOMPARE(s.screen(), FirstRunStore::Screen::birth);
        // The name is trimmed before it is cut to 24 characters. Cut first, the two leading spaces
        // would count and only 22 letters would be left.
        s.setBotName(QStringLiteral("  ") + QString(30, QLatin1Char('w')) + QStringLiteral("\n"));
        s.confirmName();
        QCOMPARE(s.botName(), QString(24, QLatin1Char('w')));
        // The screen moves on at once, without waiting for the server; the save finishes later,
        // which is why the next line waits for it.
        QCOMPARE(s.screen(), FirstRunStore::Screen::show);
        QTRY_VERIFY_WITH_TIMEOUT(s.botSaved(), QLTest::waitMs);
        // Taking the first request rather than the last also shows that the blank name above sent
        // nothing.
        const QJsonObject sent = Json::parse(rig.server.requests(QStringLiteral("PUT"), QStringLiteral("/api/world/agent-identity")).first().body).toObject();
        QCOMPARE(sent.value(QStringLiteral("name")).toString(), QString(24, QLatin1Char('w')));
        QCOMPARE(sent.value(QStringLiteral("key")).toString(), QStringLiteral("ops"));
    }

    void fileLimits() {
        FirstRunRig rig;
        FirstRunStore& s = *rig.store;
        s.addFile(file(QStringLiteral("application/vnd.ms-excel"), 1));
        QCOMPARE(s.note(), std::optional<QString>(QStringLiteral("I can read PDFs, text and photos.")));
        // The type matches in any case. At 2,999,997 bytes this leaves room for exactly 3 more,
        // and accepting it clears the note from the refused file.
        s.addFile(file(QStringLiteral("IMAGE/PNG"), 2999997));
        QCOMPARE(s.note(), std::nullopt);
        // 2,999,997 and 4 make 3,000,001, one byte too many. The limit is on the total, so even a
        // tiny file can be refused.
        s.addFile(file(QStringLiteral("text/plain"), 4));
        QCOMPARE(s.note(), std::optional<QString>(QStringLiteral("That file is too large. Try a photo of it.")));
        s.addFile(file(QStringLiteral("text/plain"), 3));  // exactly 3,000,000 in all
        // Empty files add to the count but not to the size, which brings the list to four without
        // touching the byte limit.
        s.addFile(file(QStringLiteral("text/plain"), 0));
        s.addFile(file(QStringLiteral("text/plain"), 0));
        QCOMPARE(s.files().size(), 4);
        // The fifth file is refused for the count alone, as it has no bytes.
        s.addFile(file(QStringLiteral("text/plain"), 0));
        QCOMPARE(s.note(), std::optional<QString>(QStringLiteral("Up to 4 files at a time.")));
        // Removal goes by id, since these files all share the same name.
        s.removeFile(s.files().first().id);
        QCOMPARE(s.files().size(), 3);
        QVERIFY(s.note());  // removing a file keeps the note
    }

    void linkRules() {
        FirstRunRig rig;
        FirstRunStore& s = *rig.store;
        // A blank link is not a mistake to correct, but it gives nothing to read either.
        s.setLink(QStringLiteral("   "));
        QVERIFY(!s.linkNeedsFix());
        QVERIFY(!s.canRead());
        // Commas and spaces both separate links. The first is the main one and the rest are the
        // extras.
        s.setLink(QStringLiteral("a.com, b.com c.com"));
        QCOMPARE(s.extraLinks(), QStringList({QStringLiteral("b.com"), QStringLiteral("c.com")}));
        s.removeLink(QStringLiteral("a.com"));
        // What remains is joined with single spaces, so the comma is gone, and b.com moves up to
        // be the main link.
        QCOMPARE(s.link(), QStringLiteral("b.com c.com"));
        QCOMPARE(s.readingSubject(), QStringLiteral("b.com"));
        s.setLink(QStringLiteral("not a link"));
        QVERIFY(s.linkNeedsFix());
        // Switching to a sentence lifts the complaint about the link, but reading stays blocked
        // because no sentence has been given yet.
        s.setUseSentence(true);
        QVERIFY(!s.linkNeedsFix());
        QVERIFY(!s.canRead());
        // With no link the files become the subject, and the wording follows their number.
        s.setLink(QString());
        s.addFile(file(QStringLiteral("text/plain"), 1));
        QCOMPARE(s.readingSubject(), QStringLiteral("your file"));
        s.addFile(file(QStringLiteral("text/plain"), 1));
        QCOMPARE(s.readingSubject(), QStringLiteral("your files"));
    }

    // Time moves only when the test advances the rig's clock, so the pause is tested without any
    // real waiting.
    void prefetchWaitsForAPause() {
        FirstRunRig rig;
        FirstRunStore& s = *rig.store;
        // Names under .invalid never resolve, so even a read that did go out could not reach a
        // real site.
        s.setLink(QStringLiteral("harbor.invalid"));
        s.prefetchHomepage();
        rig.clock.advance(700);
        // The text changes while the first wait is still running. The new prefetch has to cancel
        // that wait even though it starts none of its own.
        s.setLink(QStringLiteral("instagram.com/harbor"));
        s.prefetchHomepage();
        rig.clock.advance(2000);
        // The first text's wait was dropped and a social page is never read ahead: no timer waits.
        QCOMPARE(rig.clock.pending(), 0);
        QCOMPARE(s.head(), std::nullopt);
    }

};

QL_TEST(TestFirstRunStore)
#include "tst_FirstRunStore.moc"
