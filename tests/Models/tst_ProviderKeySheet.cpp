/*
 * Tries the provider key sheet against a fake service: typing and pasting into its fields, the
 * link to documentation, the verdict of a check, and closing while a check runs. init builds a
 * signed-in AppWorld and the sheets use its api, so they have to be gone before cleanup drops the
 * world. Widgets are looked up by object name, which makes those names part of what is tested.
 * Where a key is sent, the answer is registered under keyPath first and then awaited through the
 * event loop.
 */
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Models/ProviderKeySheet.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QLineEdit>
#include <QToolButton>
#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace {

// An empty list leaves row.fields as a new row has it, so the sheet is built for a provider that
// declares no fields.
ModelProviderRow provider(const QString& id, QList<ModelProviderRow::Field> fields = {}, std::optional<QString> docs = {}) {
    ModelProviderRow row;
    row.id = id;
    row.name = QStringLiteral("Mistral");
    row.state = QStringLiteral("available");
    row.docs = std::move(docs);
    if (!fields.isEmpty()) row.fields = std::move(fields);
    return row;
}

QList<ModelProviderRow::Field> keyAndBase() {
    // The third value tells the two apart: with true the test expects a password field, with
    // nullopt one that shows its text.
    return {ModelProviderRow::Field{"token", "API key", true, std::nullopt, std::nullopt},
            ModelProviderRow::Field{"baseUrl", "Base URL", std::nullopt, std::nullopt, std::nullopt}};
}

}  // namespace

// Qt Test calls init and cleanup around each test function and each row of its data, so answers
// registered on one world's service do not reach the next test.
class ProviderKeySheetTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        QVERIFY(world->signIn());
    }
    void cleanup() { world.reset(); }

    void enabledOnlyWithSomeText() {
        // Without fields there is nothing to fill in, so saving must be disabled.
        ProviderKeySheet empty(world->account()->api(), provider("none"), {});
        QVERIFY(!empty.findChild<QAbstractButton*>("key.save")->isEnabled());

        ProviderKeySheet sheet(world->account()->api(), provider("mistral", keyAndBase()), {});
        auto* save = sheet.findChild<QAbstractButton*>("key.save");
        auto* token = sheet.findChild<QLineEdit*>("key.field.token");
        QCOMPARE(token->echoMode(), QLineEdit::Password);
        QCOMPARE(sheet.findChild<QLineEdit*>("key.field.baseUrl")->echoMode(), QLineEdit::Normal);
        QTest::keyClicks(token, "k");
        QVERIFY(save->isEnabled());
        QTest::keyClick(token, Qt::Key_Backspace);
        QVERIFY(!save->isEnabled());
        // An empty and a null QString compare equal, so this holds whether the emptied field keeps
        // an entry or loses it.
        QCOMPARE(sheet.values().value("token"), QString(""));

        // A paste is trimmed and replaces the value; white space alone empties it.
        sheet.paste("baseUrl", "  https://llm.example/v1 \n");
        QCOMPARE(sheet.values().value("baseUrl"), QString("https://llm.example/v1"));
        QCOMPARE(sheet.findChild<QLineEdit*>("key.field.baseUrl")->text(), QString("https://llm.example/v1"));
        QVERIFY(save->isEnabled());
        sheet.paste("baseUrl", " \n\t");
        QVERIFY(!save->isEnabled());
        // Each field's paste control is its symbol inside a bordered capsule.
        for (const char* name : {"key.paste.token", "key.paste.baseUrl"})
            QVERIFY2(sheet.findChild<QLIconButton*>(name)->glass(), name);
        // The control pastes the clipboard's text, trimmed; a clipboard without text changes nothing.
        QApplication::clipboard()->setText(QStringLiteral(" sk-pasted\n"));
        sheet.findChild<QLIconButton*>("key.paste.token")->click();
        QCOMPARE(sheet.values().value("token"), QString("sk-pasted"));
        QApplication::clipboard()->clear();
        sheet.findChild<QLIconButton*>("key.paste.token")->click();
        QCOMPARE(sheet.values().value("token"), QString("sk-pasted"));
    }

    void docsLinkOnlyForWebAddresses() {
        // The sheet is a temporary that lives until the end of the full expression; the pointer
        // found in it can be tested for null there but not kept.
        QVERIFY(ProviderKeySheet(world->account()->api(), provider("a", {}, "https://console.example/keys"), {})
                    .findChild<QToolButton*>("key.docs"));
        QVERIFY(!ProviderKeySheet(world->account()->api(), provider("a", {}, "file:///etc/passwd"), {})
                     .findChild<QToolButton*>("key.docs"));
        QVERIFY(!ProviderKeySheet(world->account()->api(), provider("a", {}, "not a url"), {}).findChild<QToolButton*>("key.docs"));
    }

    // The verdicts: passed, refused (fields emptied), a failed request (fields kept).
    void verdicts_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<bool>("valuesKept");
        // valuesKept is true just for the two rows that bring no verdict, the 500 and the broken
        // JSON. A readable 200 empties the fields whether the key passed or not.
        QTest::newRow("ok") << 200 << QByteArray(R"({"ok":true})") << "Connected." << true << false;
        QTest::newRow("ok with words") << 200 << QByteArray(R"({"ok":true,"words":"Mistral is on."})") << "Mistral is on." << true << false;
        // A missing "ok" counts as a refusal, and without "words" the sheet falls back to its own
        // sentence.
        QTest::newRow("no ok") << 200 << QByteArray(R"({})") << "The key did not pass the check." << false << false;
        QTest::newRow("refused with words") << 200 << QByteArray(R"({"ok":false,"words":"That key has expired."})")
                                            << "That key has expired." << false << false;
        QTest::newRow("server failure") << 500 << QByteArray("{}") << "The server could not do that right now. Try again."
                                        << false << true;
        QTest::newRow("unreadable") << 200 << QByteArray("[1") << "The server sent something unreadable." << false << true;
    }
    void verdicts() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        QFETCH(bool, passed);
        QFETCH(bool, valuesKept);
        // The id holds a slash and a space to show that it is encoded as one path segment: "a/b c"
        // becomes "a%2Fb%20c".
        const QString path = ProviderKeySheet::keyPath("a/b c");
        QCOMPARE(path, QString("/api/world/models/providers/a%2Fb%20c/key"));
        world->service().on("POST", path, FakeService::Response::json(answer, status));
        int saved = 0;
        ProviderKeySheet sheet(world->account()->api(), provider("a/b c", keyAndBase()), [&saved] { ++saved; });
        sheet.show();
        sheet.setValue("token", "sk-secret");
        sheet.findChild<QAbstractButton*>("key.save")->click();
        // Both checks run straight after the click, before the event loop has turned, so the
        // button must be disabled by the click itself and not by the answer.
        QVERIFY(sheet.saving());
        QVERIFY(!sheet.findChild<QAbstractButton*>("key.save")->isEnabled());
        // The verdict shows while the sheet is open: a passed check holds it (and stays busy) for
        // the second before the sheet closes.
        QTRY_VERIFY(sheet.result().has_value());
        QVERIFY(sheet.findChild<QWidget*>("key.result")->isVisible());
        // This has to stand before the wait below: after a pass saving() is still true here, while
        // after a refusal or failure it is already false once the result can be seen.
        QCOMPARE(sheet.saving(), passed);
        QTRY_VERIFY(!sheet.saving());
        QCOMPARE(sheet.isVisible(), !passed);
        QCOMPARE(sheet.result(), std::optional<QString>(text));
        QCOMPARE(sheet.ok(), passed);
        QCOMPARE(saved, passed ? 1 : 0);
        QCOMPARE(sheet.values().value("token"), valuesKept ? QString("sk-secret") : QString());
        QCOMPARE(sheet.findChild<QLineEdit*>("key.field.token")->text().isEmpty(), !valuesKept);

        const auto requests = world->service().requests("POST", path);
        QCOMPARE(requests.size(), 1);
        // The untouched baseUrl is left out of the body altogether, not sent as an empty text.
        QCOMPARE(QJsonDocument::fromJson(requests[0].body).object(),
                 QJsonObject({{"values", QJsonObject{{"token", "sk-secret"}}}}));
        if (passed) {
            QTRY_VERIFY(!sheet.isVisible());
            // The sheet's own result() returns the verdict and hides QDialog::result(), so the
            // cast is needed to reach the dialog code.
            QCOMPARE(static_cast<QDialog&>(sheet).result(), int(QDialog::Accepted));
        } else {
            QVERIFY(sheet.isVisible());
        }
    }

    // Closing clears what was typed; a check that passes after the close still reports it.
    void closeClearsAndCheckStillReports() {
        // The hold keeps the answer back until release(), which fixes the order: sent, closed,
        // answered.
        const auto checking = FakeService::hold();
        world->service().on("POST", ProviderKeySheet::keyPath("mistral"), FakeService::Response::json(R"({"ok":true})").held(checking));
        int saved = 0;
        auto sheet = std::make_unique<ProviderKeySheet>(world->account()->api(), provider("mistral", keyAndBase()), [&saved] { ++saved; });
        sheet->show();
        sheet->setValue("token", "sk-secret");
        sheet->save();
        // The request must have reached the service before the sheet closes, or the test would not
        // cover a check under way.
        QTRY_COMPARE(checking->waiting(), 1);
        sheet->reject();
        QVERIFY(sheet->values().isEmpty());
        QVERIFY(sheet->findChild<QLineEdit*>("key.field.token")->text().isEmpty());
        // Closing by itself reports nothing; the count moves once the held answer is let go.
        QCOMPARE(saved, 0);
        checking->release();
        QTRY_COMPARE(saved, 1);
    }

private:
    std::unique_ptr<AppWorld> world;
};

QL_TEST(ProviderKeySheetTest)
#include "tst_ProviderKeySheet.moc"
