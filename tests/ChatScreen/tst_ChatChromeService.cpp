// The chat chrome's requests against the local test server: the home-base notes and the network
// notes, "What I knew", a media job's polling, and saving media into Downloads.

#include "Quorlith/ChatScreen/ChatMediaItem.h"
#include "Quorlith/ChatScreen/ChatMediaStack.h"
#include "Quorlith/ChatScreen/KnewSheet.h"
#include "Quorlith/ChatScreen/LiveSignals.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Stores/Chat/MediaSaver.h"
#include "tests/ChatScreen/LeavesFixture.h"
#include "tests/support/TestMain.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Response = FakeService::Response;

const QString homeBase = QStringLiteral("/api/world/home-base");
// Answers are registered under the bare path, while the request the sheet sends still carries its
// query. knewSheet reads that recorded request to check the query too.
const QString manifest = QStringLiteral("/api/world/context/manifest");

// Plays nothing: it keeps the address it was given and counts pauses, so a test can tell that an
// item set its player up and stopped it when hidden.
class FakePlayer final : public ChatMediaPlayer {
public:
    using ChatMediaPlayer::ChatMediaPlayer;
    void setSource(const QUrl& url) override { source = url; }
    void pause() override { ++pauses; }
    QUrl source;
    int pauses = 0;
};

// The 4 by 3 shape matters: mediaItemsAndSaving scales this picture to a width of 400 and expects
// a height of 300.
QByteArray png() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gathers the texts of the labels with this object name, leaving out the hidden ones. Visibility
// is judged relative to root, so a label counts by its own state even if root is not on screen.
QStringList texts(const QWidget& root, const QString& name) {
    QStringList out;
    for (const QLText* t : root.findChildren<QLText*>(name))
        if (t->isVisibleTo(&root)) out << t->text();
    return out;
}

}

// QtTest runs all the slots on one object, so the world and the notes are renewed in init before
// each test and each data row. Otherwise requests and notes from one case would count in the next.
class TestChatChromeService : public QObject {
    Q_OBJECT
    std::unique_ptr<LeavesWorld> world;
    QList<std::pair<QString, QString>> notes;

    // The returned callback holds this object, not a copy of the list, so each note lands in the
    // member that the test reads afterwards.
    LiveSignals::Note collect() {
        return [this](const QString& text, const QString& symbol) { notes.append({text, symbol}); };
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<LeavesWorld>();
        notes.clear();
    }
    void cleanup() { world.reset(); }

    void networkNotes() {
        LiveSignals live(world->api());
        live.startMonitoring(collect());
        notes.clear();   // whatever this machine's own network said
        // Five calls make three notes. The opening true adds none, the first false gives the lost
        // note, the repeated false adds none, true gives the restored note, and the last false
        // gives the lost note again. Only a change of state speaks.
        live.pathChanged(true);
        live.pathChanged(false);
        live.pathChanged(false);
        live.pathChanged(true);
        live.pathChanged(false);
        QCOMPARE(notes.size(), 3);
        QCOMPARE(notes[0], std::make_pair(LiveSignals::lostText, QStringLiteral("wifi.slash")));
        QCOMPARE(notes[1], std::make_pair(QStringLiteral("Connection restored."), QStringLiteral("wifi")));
        QCOMPARE(notes[2].first, QStringLiteral("Connection lost. You are offline. I will be here when you are back."));
    }

    void homeBaseNotes() {
        // The first answer only sets the starting state, so it gives no note. The second turns
        // offline into online and uses the name. A missing "online", the text "yes" and a 500
        // leave the state as it was. The last two answers flip it off and on again, and having no
        // name they speak of "The computer".
        world->service->onSequence("GET", homeBase,
                                   {Response::json(R"({"online":false,"name":"Studio Mac"})"),
                                    Response::json(R"({"online":true,"name":"Studio Mac"})"),
                                    Response::json(R"({"name":"Studio Mac"})"),
                                    Response::json(R"({"online":"yes"})"),
                                    Response::empty(500),
                                    Response::json(R"({"online":false})"),
                                    Response::json(R"({"online":true})")});
        LiveSignals live(world->api(), 5);
        // The spy is made before the checks start, so the count of seven takes in the first one.
        QSignalSpy checked(&live, &LiveSignals::homeBaseChecked);
        live.startHomeBase(collect());
        // At least seven, not exactly seven: checking goes on until stopHomeBase, and one more may
        // be counted before this wait looks again.
        QTRY_VERIFY(checked.size() >= 7);
        live.stopHomeBase();
        QCOMPARE(notes.size(), 3);
        QCOMPARE(notes[0], std::make_pair(QStringLiteral("Studio Mac is back online."), QStringLiteral("desktopcomputer")));
        QCOMPARE(notes[1].first, QStringLiteral("The computer went offline. Runs that need it wait until it is back."));
        QCOMPARE(notes[2].first, QStringLiteral("The computer is back online."));
        QVERIFY(!live.homeBaseRunning());
    }

    // The expected texts stand in the order in which knewSheet gathers them: question, note,
    // failure, sentence, then rows.
    void knewSheet_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << QByteArray("{}") << QStringList{"This answer has no record."};
        QTest::newRow("note") << QByteArray(R"({"note":"Made before records were kept."})") << QStringList{"Made before records were kept."};
        // The question is trimmed. Of three layers the empty one is dropped, which leaves 2, and
        // the same happens to the three retrieved notes. A row takes its label or name, else its
        // id or slug. Notes that were dropped are listed but not counted, and one with only a
        // reason reads "A note, old".
        QTest::newRow("full")
            << QByteArray(R"({"question":"  prices?\n","context":{"layers":[{"label":"About"},{"id":"voice"},{}],)"
                          R"("notes":{"retrieved":[{"name":"Importers","score":0.9},{"slug":"q3"},{}],"dropped":[{"reason":"old"},{"name":"Hours"}]}}})")
            << QStringList{"When you asked \u201Cprices?\u201D", "Juno read 2 standing pages, and 2 notes matched the question.",
                           "About", "voice", "Importers", "q3", "A note, old", "Hours"};
        // This question opens like a prompt, so no question line is expected. Counts of one take
        // the singular, "page" and "note".
        QTest::newRow("one each") << QByteArray(R"({"question":"System: be nice","context":{"layers":[{"name":"A"}],"notes":{"retrieved":[{"slug":"b"}]}}})")
                                  << QStringList{"Juno read 1 standing page, and 1 note matched the question.", "A", "b"};
        // A context that is present but empty still gets the counting sentence, unlike the first
        // row, where no context at all means there is no record.
        QTest::newRow("nothing") << QByteArray(R"({"context":{}})") << QStringList{"Juno read 0 standing pages, and no notes matched the question."};
        // A number where a name should be text fails the whole answer. The bad layer is not just
        // skipped, as an empty one is.
        QTest::newRow("wrong type") << QByteArray(R"({"context":{"layers":[{"name":3}]}})")
                                    << QStringList{"I could not read what I knew for this answer."};
    }
    void knewSheet() {
        QFETCH(QByteArray, answer);
        world->service->on("GET", manifest, Response::json(answer));
        KnewSheet sheet(*world->kit, world->api(), world->model->mainBotLook(), QStringLiteral("m 1"), QStringLiteral("Juno"));
        sheet.show();
        QTRY_VERIFY(sheet.state() != KnewSheet::State::loading);
        QStringList shown;
        // The texts are gathered name by name, not in screen order. Since hidden labels are left
        // out, an exact match also proves that no other state's text is showing.
        for (const char* name : {"knew.question", "knew.note", "knew.failed", "knew.sentence", "knew.row"}) shown << texts(sheet, QString::fromLatin1(name));
        QFETCH(QStringList, expected);
        QCOMPARE(shown, expected);
        QCOMPARE(world->service->requests("GET", manifest).first().path, QStringLiteral("/api/world/context/manifest?message=m%201"));
    }

    void knewPaths() {
        // An unescaped & would end the message value and begin another parameter, so it must
        // become %26.
        QCOMPARE(KnewSheet::path(QStringLiteral("a&b"), std::nullopt), QStringLiteral("/api/world/context/manifest?message=a%26b"));
        // With a bot given, the path asks for that bot's last answer and the message id "x" does
        // not appear in it.
        QCOMPARE(KnewSheet::path(QStringLiteral("x"), QStringLiteral("ops bot")),
                 QStringLiteral("/api/world/context/manifest?bot=ops%20bot&last=1"));
        // Word order decides here: "are you the owner?" is an ordinary question, while "so you are
        // the owner" below counts as prompt text even though the phrase is not at the start.
        // Capitals make no difference, as "SYSTEM:" shows.
        QVERIFY(!KnewRecord::looksLikePromptText(QStringLiteral("are you the owner?")));
        for (const char* prompt : {"SYSTEM: x", "You are a bot", "do it. Your job: y", "<tag>", "so you are the owner"})
            QVERIFY2(KnewRecord::looksLikePromptText(QString::fromUtf8(prompt)), prompt);
    }

    void mediaJobPolls() {
        QTemporaryDir downloads;
        MediaSaver saver(world->network, world->service->base(), downloads.path(), {});
        // The job id "a/b?#" has to stay a single path segment. Left raw, the slash would split
        // it, and the rest would start a query and a fragment.
        const QString job = QStringLiteral("/api/world/media/a%2Fb%3F%23");
        // The second answer still says "running", yet the media it brings ends the polling. Its
        // {"bad":1} entry is dropped, so two entries show as one item.
        world->service->onSequence("GET", job,
                                   {Response::json(R"({"status":"Done","say":"Still drawing."})"),
                                    Response::json(R"({"status":"running","media":[{"kind":"image","url":")" +
                                                   world->service->base().toString().toUtf8() + R"(/p.png"},{"bad":1}]})")});
        world->service->on("GET", "/p.png", Response{200, png(), "image/png"});
        AskThreadMessage message;
        message.id = QStringLiteral("r1");
        message.mediaJob = QStringLiteral("a/b?#");
        ChatMediaStack stack(world->api(), saver, [](QWidget* parent) -> ChatMediaPlayer* { return new FakePlayer(parent); });
        stack.setKit(world->kit.get());
        stack.setMessage(message);
        stack.show();
        QSignalSpy answered(&stack, &ChatMediaStack::answered);
        QTRY_COMPARE(answered.size(), 1);
        // "Done" is not settled: still making, with the answer's sentence beside the thinking orbs.
        QVERIFY(stack.isMaking());
        QCOMPARE(stack.lineText(), QStringLiteral("Still drawing."));
        auto* orbs = stack.findChild<QWidget*>(QStringLiteral("chat.media.orbs"));
        QVERIFY(orbs && orbs->isVisible());
        // The label's parent is the whole making line, which is the widget that fades. It is
        // looked up now, while the job is still being made and the line is there to find.
        QWidget* making = stack.findChild<QLabel*>(QStringLiteral("chat.media.making"))->parentWidget();
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2, QLTest::waitMs);
        QCOMPARE(stack.shownMedia().size(), 1);
        QVERIFY(!stack.polling());
        auto* item = stack.findChild<ChatMediaItem*>();
        QVERIFY(item);
        // What the job made fades in as the making line fades out, on a spring of 0.3.
        for (auto [widget, transition] : {std::pair<QWidget*, QLTransition::Transition>{item, QLTransition::Transition::arrival},
                                          {making, QLTransition::Transition::leave}}) {
            const std::optional<QLTransition::Run> run = QLTransition::lastRun(widget);
            QVERIFY(run && run->transition == transition && !run->atOnce);
            QCOMPARE(run->animation.response, 0.3);
        }
        QTRY_VERIFY(!making->isVisible());
        QTRY_COMPARE(item->imageState(), ChatMediaItem::ImageState::shown);
        // Counted after the fade and the image load, so that a third request sent in the meantime
        // would show up.
        QCOMPARE(world->service->count("GET", job), 2);

        // A message that carries media never asks; a settled "failed" with a sentence shows it.
        AskThreadMessage carried = message;
        carried.id = QStringLiteral("r2");
        carried.mediaJob = QStringLiteral("j2");
        carried.media = {ChatMedia{QStringLiteral("image"), world->service->base().toString() + QStringLiteral("/p.png"), {}, {}}};
        world->service->on("GET", "/api/world/media/j3", Response::json(R"({"status":"failed","say":"It did not work."})"));
        ChatMediaStack quiet(world->api(), saver, {});
        quiet.setMessage(carried);
        quiet.show();
        AskThreadMessage failed = message;
        failed.id = QStringLiteral("r3");
        failed.mediaJob = QStringLiteral("j3");
        // The status is already settled but the message has no sentence of its own, so the stack
        // still has to ask the job for one.
        failed.mediaStatus = QStringLiteral("failed");
        ChatMediaStack sorry(world->api(), saver, {});
        sorry.setMessage(failed);
        // Setting the message leaves the line empty; the sentence comes only after show.
        QCOMPARE(sorry.lineText(), QString());
        sorry.show();
        QTRY_COMPARE(sorry.lineText(), QStringLiteral("It did not work."));
        QVERIFY(!sorry.polling());
        QVERIFY(!sorry.findChild<QLabel*>(QStringLiteral("chat.media.making")));
        // Checked last, because the waits above ran the event loop and gave the quiet stack time
        // to send a request, had it wanted to.
        QCOMPARE(world->service->count("GET", "/api/world/media/j2"), 0);
    }

    void mediaItemsAndSaving() {
        QTemporaryDir downloads;
        QStringList revealed;
        MediaSaver saver(world->network, world->service->base(), downloads.path(),
                         [&revealed](const QString& path) { revealed.append(path); });
        world->service->on("GET", "/m/pic", Response{200, png(), "image/png"});
        const QString local = world->service->base().toString() + QStringLiteral("/m/pic");

        // Type and name both disagree with what should be saved: the server answers image/png, and
        // the name carries folders. The file must come out as "Cat photo.png", directly in
        // Downloads.
        ChatMedia image{QStringLiteral("image"), local, QStringLiteral("image/jpeg"), QStringLiteral("../.hidden/Cat photo")};
        ChatMediaItem item(image, world->network, world->service->base(), saver, {});
        item.show();
        QTRY_COMPARE(item.imageState(), ChatMediaItem::ImageState::shown);
        // Across the item at its own aspect: the small picture grows to the item's width.
        item.resize(400, item.height());
        // The picture is 4 by 3, so a width of 400 gives 400 * 3 / 4 = 300.
        QCOMPARE(item.findChild<QLabel*>(QStringLiteral("chat.media.picture"))->pixmap().size(), QSize(400, 300));
        QCOMPARE(item.menuTitles(), (QStringList{"Save to Downloads", "Share"}));
        QSignalSpy saved(&item, &ChatMediaItem::savedChanged);
        item.runMenu(QStringLiteral("Save to Downloads"));
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(item.saved(), QStringLiteral("Saved to Downloads."));
        // The line fades in under the item.
        const std::optional<QLTransition::Run> came = QLTransition::lastRun(item.findChild<QLabel*>(QStringLiteral("chat.media.saved")));
        QVERIFY(came && came->transition == QLTransition::Transition::arrival && !came->atOnce);
        QCOMPARE(came->animation.response, 0.2);
        // Run only after the first save has finished, so "Cat photo.png" is already taken and this
        // one must become "Cat photo 2.png". The order of the revealed paths rests on this too.
        item.runMenu(QStringLiteral("Save to Downloads"));
        QTRY_COMPARE(saved.size(), 2);
        // The real content type names the extension; nothing is overwritten; nothing is left staged.
        QStringList files = QDir(downloads.path()).entryList(QDir::Files);
        // Sorting makes the comparison independent of the directory's order. A space sorts before
        // a dot, so the "2" file comes first.
        files.sort();
        QCOMPARE(files, (QStringList{"Cat photo 2.png", "Cat photo.png"}));
        QVERIFY(QDir(*PrivateFolder::root()).entryList({QStringLiteral("media-*")}, QDir::Dirs).isEmpty());
        // Each saved file is shown in the file manager.
        QCOMPARE(revealed, (QStringList{QDir(downloads.path()).filePath(QStringLiteral("Cat photo.png")),
                                        QDir(downloads.path()).filePath(QStringLiteral("Cat photo 2.png"))}));

        // An address media may not come from: not loaded, not saved.
        ChatMedia foreign{QStringLiteral("image"), QStringLiteral("file:///etc/hostname"), {}, {}};
        ChatMediaItem refused(foreign, world->network, world->service->base(), saver, {});
        refused.show();
        // Compared straight after show with no wait: the address is refused at once, not after a
        // failed request.
        QCOMPARE(refused.imageState(), ChatMediaItem::ImageState::failed);
        QSignalSpy refusedSave(&refused, &ChatMediaItem::savedChanged);
        refused.runMenu(QStringLiteral("Save to Downloads"));
        QTRY_COMPARE(refusedSave.size(), 1);
        QCOMPARE(refused.saved(), QStringLiteral("It could not be saved. Try again."));
        // Still the two paths from before, so a save that fails reveals nothing.
        QCOMPARE(revealed.size(), 2);

        // A video gets its player when shown, paused when hidden.
        ChatMedia video{QStringLiteral("video"), local, {}, {}};
        ChatMediaItem clip(video, world->network, world->service->base(), saver,
                           [](QWidget* parent) -> ChatMediaPlayer* { return new FakePlayer(parent); });
        QVERIFY(!clip.player());
        clip.show();
        // The cast holds because the factory passed to this item makes nothing but FakePlayer.
        auto* player = static_cast<FakePlayer*>(clip.player());
        QCOMPARE(player->source, QUrl(local));
        clip.hide();
        QCOMPARE(player->pauses, 1);
    }

    // A download is written to its staging file as it arrives, not held until its end; a cut one
    // leaves nothing behind.
    void savingStreamsToDisk() {
        QTemporaryDir downloads;
        MediaSaver saver(world->network, world->service->base(), downloads.path(), {});
        auto body = world->service->stream(QStringLiteral("GET"), QStringLiteral("/m/clip"), 200, "video/mp4");
        const ChatMedia clip{QStringLiteral("video"), world->service->base().toString() + QStringLiteral("/m/clip"), {},
                             QStringLiteral("Launch")};
        // Stays empty until the save has ended. It is shared, so the coroutine still has somewhere
        // to write if a failed check leaves this test early.
        auto saving = std::make_shared<std::optional<QString>>();
        // The lambda captures nothing and takes all it needs as parameters. Parameters are copied
        // into the coroutine's frame, while captures would live in the temporary lambda, which is
        // gone when this statement ends and the save is still waiting for data.
        [](MediaSaver* saver, ChatMedia media, std::shared_ptr<std::optional<QString>> out) -> QCoro::Task<> {
            *out = co_await saver->save(std::move(media));
        }(&saver, clip, saving);
        QTRY_VERIFY(body->opened());
        const QByteArray first(256 * 1024, 'a');
        body->push(first);
        // Gives the size of the file being staged, or -1 if there is none, so an empty file (0)
        // differs from no file. With several it would report just the last one, so the saves here
        // run one after the other.
        auto staged = [] {
            qint64 size = -1;
            const QDir root(*PrivateFolder::root());
            for (const QString& stage : root.entryList({QStringLiteral("media-*")}, QDir::Dirs))
                for (const QFileInfo& file : QDir(root.filePath(stage)).entryInfoList(QDir::Files)) size = file.size();
            return size;
        };
        // All 262,144 bytes are on disk while the body is still open, which a save that held the
        // download in memory could not show.
        QTRY_COMPARE(staged(), qint64(first.size()));
        QVERIFY(!saving->has_value());
        // A different letter from the first part, so parts that were swapped, repeated or lost
        // would fail the comparison of the whole file.
        const QByteArray second(100 * 1024, 'b');
        body->push(second);
        body->finish();
        QTRY_VERIFY(saving->has_value());
        QCOMPARE(**saving, QStringLiteral("Saved to Downloads."));
        // The media has no type and its name no extension; the ".mp4" comes from the video/mp4 of
        // the response.
        QFile saved(QDir(downloads.path()).filePath(QStringLiteral("Launch.mp4")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), first + second);
        QCOMPARE(saver.lastSaved(), saved.fileName());
        QCOMPARE(staged(), qint64(-1));

        auto cutBody = world->service->stream(QStringLiteral("GET"), QStringLiteral("/m/cut"), 200, "video/mp4");
        auto cut = std::make_shared<std::optional<QString>>();
        [](MediaSaver* saver, ChatMedia media, std::shared_ptr<std::optional<QString>> out) -> QCoro::Task<> {
            *out = co_await saver->save(std::move(media));
        }(&saver, ChatMedia{QStringLiteral("video"), world->service->base().toString() + QStringLiteral("/m/cut"), {}, QStringLiteral("Cut")},
          cut);
        QTRY_VERIFY(cutBody->opened());
        cutBody->push(first);
        // Waits until the first part is really on disk, so the cut leaves something to clean up
        // and the -1 below means it was removed.
        QTRY_COMPARE(staged(), qint64(first.size()));
        cutBody->cut();
        QTRY_VERIFY(cut->has_value());
        QCOMPARE(**cut, QStringLiteral("It could not be saved. Try again."));
        QCOMPARE(staged(), qint64(-1));
        // The cut download must not appear in Downloads either, not even as a partial file.
        QVERIFY(!QFile::exists(QDir(downloads.path()).filePath(QStringLiteral("Cut.mp4"))));
    }
};

QL_TEST(TestChatChromeService)
#include "tst_ChatChromeService.moc"
