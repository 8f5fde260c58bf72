// Bringing notes in: which files are read and how they are named, what is left out, the batches of a
// preview and of a write, and a failed write sent again whole.

#include "Quorlith/Design/QLText.h"
#include "Quorlith/Notes/BringInNotes.h"
#include "Quorlith/Notes/NoteFileReader.h"
#include "tests/Notes/NotesFixture.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList paths(const QList<ImportFile>& files) {
    QStringList out;
    for (const ImportFile& f : files) out.append(f.path);
    out.sort();
    return out;
}

const QString importPath = QStringLiteral("/api/world/notes/import");

// Runs are awaited by the count of their ends, never by a wait begun after the end may have come.
QJsonObject bodyOf(const FakeService::Request& request) { return QJsonDocument::fromJson(request.body).object(); }

}

class TestBringInNotes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsWhatItShould() {
        QTemporaryDir dir;
        const QString root = dir.filePath("notes");
        write(root + "/NOTES.MD", "Top");
        write(root + "/sub/deeper/c.md", "Deep");
        write(root + "/a.csv", "x,y");
        write(root + "/b.pdf", "%PDF");
        write(root + "/.hidden.md", "Hidden");
        write(root + "/.git/inside.md", "Hidden folder");
        write(root + "/empty.txt", "");
        write(root + "/latin1.txt", "caf\xe9");
        write(root + "/key.md", "-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----\n");
        write(root + "/service.json", R"({"type":"service_account","private_key":"abc"})");
        write(root + "/settings.txt", "# env\nSTRIPE_API_KEY=sk_live_123\n");
        write(root + "/long.md", QByteArray(250000, 'a'));
        write(root + "/huge.md", QByteArray(NoteFileReader::maxFileBytes + 1, 'b'));
        write(dir.filePath("outside.md"), "Outside");
        QVERIFY(QFile::link(dir.filePath("outside.md"), root + "/link.md"));
        QVERIFY(QFile::link(dir.filePath("."), root + "/loop"));

        const NoteFileReader::Gathered got = NoteFileReader::gather({root, dir.filePath("outside.md")});
        // The sheet relays texts as they are: telling a note from a key is the service's part.
        QStringList found = paths(got.files);
        found.sort();
        QCOMPARE(found, (QStringList{"NOTES.MD", "key.md", "long.md", "outside.md", "service.json", "settings.txt", "sub/deeper/c.md"}));
        QCOMPARE(got.tooLarge, QStringList{"huge.md"});
        QCOMPARE(got.cut, QStringList{"long.md"});
        for (const ImportFile& file : got.files)
            if (file.path == "long.md") QCOMPARE(file.text.size(), NoteFileReader::maxCharacters);
        QCOMPARE(BringInNotes::leftOutLines(got).size(), 2);
    }

    void answerLines_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("wrote");
        QTest::addColumn<QString>("line");
        QTest::newRow("counts") << QByteArray(R"({"found":12,"new":3,"changed":1})") << false << "Found 12 notes: 3 new, 1 changed.";
        QTest::newRow("nothing") << QByteArray("{}") << false << "Found 0 notes: 0 new, 0 changed.";
        QTest::newRow("grouped") << QByteArray(R"({"found":12345,"new":1200,"changed":0})") << false
                                 << "Found 12,345 notes: 1,200 new, 0 changed.";
        QTest::newRow("summary") << QByteArray(R"({"found":2,"summary":"Two notes."})") << false << "Two notes.";
        QTest::newRow("written") << QByteArray(R"({"written":4,"summary":"All good."})") << true << "Brought in 4 notes. All good.";
    }
    void answerLines() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, wrote);
        QFETCH(QString, line);
        QCOMPARE(BringInNotes::answerLine(ImportAnswer::fromJson(Json::parse(answer)), wrote), line);
        const ImportAnswer a = ImportAnswer::fromJson(Json::parse(R"({"new":1,"importId":"i1","summary":"s"})"));
        const ImportAnswer m = a.merged(ImportAnswer::fromJson(Json::parse(R"({"new":2,"changed":5})")));
        QCOMPARE(m.fresh, std::optional<qint64>(3));
        QCOMPARE(m.changed, std::optional<qint64>(5));  // the total had none: the next one's value
        QCOMPARE(m.importId, std::optional<QString>("i1"));
        QCOMPARE(m.summary, std::optional<QString>("s"));
    }

    void nothingFound() {
        NotesFixture f;
        QTemporaryDir dir;
        write(dir.filePath("a.csv"), "x");
        BringInNotes sheet(*f.account, {});
        sheet.picked({dir.path()});
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.reading(), QLTest::waitMs);
        QCOMPARE(sheet.problem(), std::optional<QString>(QStringLiteral("No notes were found in what you picked.")));
        QCOMPARE(f.service().count("POST", importPath), 0);
    }

    void requestsAreMadeWithTheFiles() {
        // The reading thread makes the files of every request; the GUI thread only wraps a batch.
        QList<ImportFile> files;
        for (int i = 0; i < 401; ++i) files.append({QStringLiteral("n%1.md").arg(i), QStringLiteral("Line \"%1\"\n\tnext é").arg(i)});
        const QList<QJsonArray> batches = BringInNotes::batchFiles(files);
        QCOMPARE(batches.size(), 2);
        QCOMPARE(batches.at(0).size(), 400);
        QCOMPARE(batches.at(0).at(399).toObject(), files.at(399).toJson());
        QCOMPARE(batches.at(1), QJsonArray{files.at(400).toJson()});
        QVERIFY(BringInNotes::batchFiles({}).isEmpty());

        QCOMPARE(BringInNotes::requestBody("markdown", batches.at(1), true, std::nullopt),
                 (QJsonObject{{"source", "markdown"}, {"dryRun", true}, {"files", QJsonArray{files.at(400).toJson()}}}));
        const QJsonObject real = BringInNotes::requestBody("claude_memory", batches.at(0), false, QStringLiteral("w-1"));
        QCOMPARE(real.value("importId").toString(), QStringLiteral("w-1"));
        QCOMPARE(real.value("dryRun"), QJsonValue(false));
        QCOMPARE(real.value("files").toArray(), batches.at(0));
    }

    void batchesPreviewThenAWriteSentAgainWhole() {
        NotesFixture f;
        QTemporaryDir dir;
        for (int i = 0; i < 401; ++i) write(dir.filePath(QStringLiteral("n%1.md").arg(i)), "Note");
        auto writes = std::make_shared<std::atomic<int>>(0);
        f.service().on("POST", importPath, [writes](const FakeService::Request& r) {
            const QJsonObject body = bodyOf(r);
            const int count = int(body.value("files").toArray().size());
            if (body.value("dryRun").toBool())
                return FakeService::Response::json(QJsonDocument(QJsonObject{{"found", count}, {"new", count}, {"importId", "dry"}, {"summary", "Batch words."}}).toJson());
            // The second write request fails once.
            if (++*writes == 2) return FakeService::Response::json(R"({"error":"The import is paused for now."})", 503);
            return FakeService::Response::json(QJsonDocument(QJsonObject{{"written", count}, {"importId", "w-1"}}).toJson());
        });
        int done = 0;
        BringInNotes sheet(*f.account, [&] { ++done; });
        QSignalSpy ended(&sheet, &BringInNotes::runEnded);
        sheet.picked({dir.path()});
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, QLTest::waitMs);
        QList<FakeService::Request> sent = f.service().requests("POST", importPath);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(bodyOf(sent.at(0)).value("files").toArray().size(), 400);
        QVERIFY(!bodyOf(sent.at(0)).contains("importId"));
        QCOMPARE(bodyOf(sent.at(1)).value("files").toArray().size(), 1);
        QCOMPARE(bodyOf(sent.at(1)).value("importId").toString(), QStringLiteral("dry"));
        QCOMPARE(bodyOf(sent.at(1)).value("source").toString(), QStringLiteral("markdown"));
        // Over two batches the counts show, not the last batch's words.
        QCOMPARE(BringInNotes::answerLine(*sheet.preview(), false), QStringLiteral("Found 401 notes: 401 new, 0 changed."));
        QVERIFY(sheet.findChild<QWidget*>("import.pick")->isEnabled());

        // The write: the first preview's id is not sent; the second batch fails.
        sheet.setSource(QStringLiteral("claude_memory"));
        auto* bringThemIn = sheet.findChild<QAbstractButton*>("import.write");
        QVERIFY(bringThemIn->isEnabled());
        bringThemIn->click();
        QVERIFY(!sheet.findChild<QWidget*>("import.pick")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, QLTest::waitMs);
        QCOMPARE(sheet.problem(), std::optional<QString>(QStringLiteral(
                     "The import is paused for now. Batches before this one were brought in; nothing after it was.")));
        QVERIFY(!sheet.result());
        QCOMPARE(sheet.findChild<QAbstractButton*>("import.close")->text(), QStringLiteral("Cancel"));
        sent = f.service().requests("POST", importPath);
        QCOMPARE(sent.size(), 4);
        QVERIFY(!bodyOf(sent.at(2)).contains("importId"));
        QCOMPARE(bodyOf(sent.at(2)).value("source").toString(), QStringLiteral("claude_memory"));
        QCOMPARE(bodyOf(sent.at(3)).value("importId").toString(), QStringLiteral("w-1"));

        // Again: every file goes again from the first batch, without an import id; the total is this
        // run's alone.
        bringThemIn->click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 3, QLTest::waitMs);
        sent = f.service().requests("POST", importPath);
        QCOMPARE(sent.size(), 6);
        QCOMPARE(bodyOf(sent.at(4)).value("files").toArray().size(), 400);
        QVERIFY(!bodyOf(sent.at(4)).contains("importId"));
        QCOMPARE(bodyOf(sent.at(5)).value("files").toArray().size(), 1);
        QCOMPARE(bodyOf(sent.at(5)).value("importId").toString(), QStringLiteral("w-1"));
        QVERIFY(!sheet.problem());
        QCOMPARE(BringInNotes::answerLine(*sheet.result(), true), QStringLiteral("Brought in 401 notes."));
        auto* close = sheet.findChild<QAbstractButton*>("import.close");
        QCOMPARE(close->text(), QStringLiteral("Done"));
        QSignalSpy closed(&sheet, &BringInNotes::closeRequested);
        close->click();
        QCOMPARE(done, 1);
        QCOMPARE(closed.size(), 1);
    }

    // Each batch says what the material is as "From" says it when the batch goes: a change while the
    // first batch is under way reaches the second. The footer promises nothing the sheet does not do.
    void eachBatchTakesTheSourceChosenThen() {
        NotesFixture f;
        QTemporaryDir dir;
        for (int i = 0; i < 401; ++i) write(dir.filePath(QStringLiteral("n%1.md").arg(i)), "Note");
        const auto first = f.service().gate();
        auto calls = std::make_shared<std::atomic<int>>(0);
        f.service().on("POST", importPath, [first, calls](const FakeService::Request&) {
            if (++*calls == 1) first->wait();
            return FakeService::Response::json(R"({"found":1,"new":1,"importId":"i-1"})");
        });
        BringInNotes sheet(*f.account, {});
        bool footer = false;
        for (QLText* text : sheet.findChildren<QLText*>())
            footer |= text->text() == QStringLiteral("Notes as text files (.md or .txt). A file that may hold a key or a password is "
                                                     "left out whole. Nothing is deleted.");
        QVERIFY(footer);
        QSignalSpy ended(&sheet, &BringInNotes::runEnded);
        sheet.picked({dir.path()});
        QTRY_COMPARE_WITH_TIMEOUT(f.service().count("POST", importPath), 1, QLTest::waitMs);
        sheet.setSource(QStringLiteral("chatgpt_memory"));
        first->open();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, QLTest::waitMs);
        const QList<FakeService::Request> sent = f.service().requests("POST", importPath);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(bodyOf(sent.at(0)).value("source").toString(), QStringLiteral("markdown"));
        QCOMPARE(bodyOf(sent.at(1)).value("source").toString(), QStringLiteral("chatgpt_memory"));
        QCOMPARE(bodyOf(sent.at(1)).value("importId").toString(), QStringLiteral("i-1"));
    }

    void failedPreviewAndNothingNew() {
        NotesFixture f;
        QTemporaryDir dir;
        write(dir.filePath("a.md"), "A");
        f.service().onSequence("POST", importPath,
                               {FakeService::Response::json("{}", 500), FakeService::Response::json(R"({"found":1,"new":0,"unchanged":1})")});
        int done = 0;
        BringInNotes sheet(*f.account, [&] { ++done; });
        QSignalSpy ended(&sheet, &BringInNotes::runEnded);
        sheet.picked({dir.filePath("a.md")});
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, QLTest::waitMs);
        // A dry run's failure shows the words alone, and nothing is previewed.
        QCOMPARE(sheet.problem(), std::optional<QString>(QStringLiteral("The server could not do that right now. Try again.")));
        QVERIFY(!sheet.preview());
        QCOMPARE(bodyOf(f.service().requests("POST", importPath).at(0)).value("files").toArray().at(0).toObject().value("path").toString(),
                 QStringLiteral("a.md"));
        sheet.picked({dir.filePath("a.md")});
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, QLTest::waitMs);
        QVERIFY(sheet.preview());
        QVERIFY(!sheet.findChild<QAbstractButton*>("import.write")->isEnabled());
        sheet.close();
        QCOMPARE(done, 0);
    }
};

QL_TEST(TestBringInNotes)
#include "tst_BringInNotes.moc"
