#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLChevron.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Models/AddYourAISheet.h"
#include "Quorlith/Models/ModelPickerSheet.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "tests/support/AppearanceSwitch.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

const char* const providers = R"({"providers":[
  {"id":"mistral","name":"Mistral","state":"available","fields":[{"key":"token","label":"API key","secret":true}]},
  {"id":"xai","name":"xAI","state":"coming_soon","fields":[{"key":"token","label":"API key"}]},
  {"id":"openai","name":"OpenAI","state":"available","fields":[{"key":"token","label":"API key"}]},
  {"id":"groq","name":"Groq","state":"available"},
  {"id":"openai-compatible","name":"Custom","state":"available","fields":[{"key":"baseUrl","label":"Base URL"}]}]})";

const char* const engines = R"({"engines":[
  {"id":"sub:claude-code@Studio","kind":"subscription","provider":"claude-code","label":"Claude Code","ready":true,"machine":"Studio"},
  {"id":"key:openai","kind":"key","provider":"openai","label":"OpenAI","ready":true,
   "models":[{"id":"gpt-4o","name":"GPT-4o","family":"GPT","tier":"fast everyday"},{"id":"o3","name":"o3","family":"Reasoning","new":true},
             {"id":"plain","name":"Plain"}]},
  {"id":"sub:codex-cli@Attic","kind":"subscription","provider":"codex-cli","label":"Codex","ready":false,"machine":"Attic","reason":" "}]})";

const char* const noneReady = R"({"engines":[{"id":"key:openai","kind":"key","provider":"openai","label":"OpenAI","ready":false}]})";

ModelPickerSheet::Row row(const QString& id, std::optional<QString> family) {
    return ModelPickerSheet::Row{id, id, id, std::move(family), std::nullopt, false};
}

}  // namespace

class ModelPickerTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void groups() {
        using Groups = QList<ModelPickerSheet::Group>;
        const auto a = row("a", "X");
        const auto b = row("b", std::nullopt);
        const auto c = row("c", "Y");
        const auto d = row("d", "X");
        QCOMPARE(ModelPickerSheet::groups({a, b, d}), (Groups{{std::nullopt, {a, b, d}}}));
        QCOMPARE(ModelPickerSheet::groups({b, a, c, d}), (Groups{{"X", {a, d}}, {"Y", {c}}, {std::nullopt, {b}}}));
        // An empty family text is a family of its own.
        const auto e = row("e", QString());
        QCOMPARE(ModelPickerSheet::groups({a, e}), (Groups{{"X", {a}}, {QString(), {e}}}));
    }

    void init() {
        world = std::make_unique<AppWorld>();
        FakeService& service = world->service();
        service.on("GET", "/api/world/models/providers", FakeService::Response::json(providers));
        service.on("GET", "/api/world/models", FakeService::Response::json(R"({"routes":[],"jobs":[]})"));
        service.on("GET", "/api/world/engines", FakeService::Response::json(engines));
        service.on("GET", "/api/world/home-base", FakeService::Response::json("{}"));
        service.on("GET", "/api/world/machines", FakeService::Response::json(R"({"machines":[]})"));
        service.on("POST", "/api/world/engines", FakeService::Response::json("{}"));
        service.on("POST", "/api/world/models", FakeService::Response::json("{}"));
        QVERIFY(world->signIn());
    }
    void cleanup() { world.reset(); }

    void browseAndPick() {
        ModelStore& store = world->account()->models();
        ModelPickerSheet sheet(world->account()->api(), store);
        sheet.show();
        QTRY_VERIFY(store.loaded());
        QTRY_VERIFY(sheet.findChild<QWidget*>("picker.engine.key:openai"));

        // A claude-code engine without models offers its three; families group the other's rows.
        QVERIFY(sheet.findChild<QWidget*>("picker.model.sub:claude-code@Studio.opus"));
        QVERIFY(sheet.findChild<QWidget*>("picker.model.sub:claude-code@Studio.haiku"));
        QCOMPARE(sheet.findChild<QWidget*>("picker.engine.key:openai")->findChildren<QLText*>("picker.family").size(), 2);
        QVERIFY(sheet.findChild<QWidget*>("picker.model.key:openai.o3")->findChild<QWidget*>("picker.new"));

        // The engines' titles and the section headers are headings to a screen reader.
        const auto heading = [](QWidget* widget) {
            QAccessibleInterface* face = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
            return face && face->role() == QAccessible::Heading ? face->text(QAccessible::Name) : QString();
        };
        QCOMPARE(heading(sheet.findChild<QWidget*>("picker.engine.key:openai")->findChild<QWidget*>("picker.engine.title")),
                 QStringLiteral("OpenAI"));
        QStringList headers;
        for (QWidget* header : sheet.findChildren<QWidget*>("picker.header")) headers << heading(header);
        headers.sort();
        QCOMPARE(headers, (QStringList{"Connect an AI", "Not ready"}));

        // Not ready: shown with words even for a blank reason.
        QWidget* notReady = sheet.findChild<QWidget*>("picker.notReady.sub:codex-cli@Attic");
        QVERIFY(notReady);
        // One element to assistive technology: its name holds the title and the reason, nothing inside it.
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(notReady);
        QVERIFY(told);
        QCOMPARE(told->childCount(), 0);
        QCOMPARE(told->text(QAccessible::Name), notReady->accessibleName());
        QVERIFY(notReady->accessibleName().contains(QStringLiteral(", ")));
        QVERIFY(!sheet.findChild<QWidget*>("picker.model.sub:codex-cli@Attic.gpt-5"));

        // Only mistral can be connected: not coming soon, not behind an engine, has fields, not custom.
        QVERIFY(sheet.findChild<QWidget*>("picker.provider.mistral"));
        for (const char* id : {"picker.provider.xai", "picker.provider.openai", "picker.provider.groq", "picker.provider.openai-compatible"})
            QVERIFY2(!sheet.findChild<QWidget*>(id), id);
        QVERIFY(!sheet.findChild<QWidget*>("models.connect"));
        auto* advanced = sheet.findChild<QAbstractButton*>("picker.advanced");
        QVERIFY(advanced);
        auto* chevron = sheet.findChild<QLChevron*>("picker.advanced.chevron");
        QVERIFY(chevron && !chevron->isOpen());
        advanced->click();
        QTRY_VERIFY(sheet.findChild<QWidget*>("picker.customServer"));
        // The custom server's row comes in on the same spring.
        const auto customRun = QLTransition::lastRun(sheet.findChild<QWidget*>("picker.customServer"));
        QVERIFY(customRun && customRun->transition == QLTransition::Transition::arrival);
        QCOMPARE(customRun->animation.durationMs, ModelPickerSheet::advancedMotion().durationMs);
        // The chevron turns a quarter on the Advanced section's own spring.
        QVERIFY(chevron->isOpen());
        QVERIFY(chevron->turning());
        QCOMPARE(chevron->turning()->duration(), ModelPickerSheet::advancedMotion().durationMs);

        // A pick moves the mark at once and closes the sheet a moment later: the mark is read before
        // control returns to the event loop, and the close is awaited as the sheet's own signal.
        QSignalSpy closed(&sheet, &QDialog::finished);
        sheet.findChild<QAbstractButton*>("picker.model.key:openai.o3")->click();
        QCOMPARE(store.selection()->engineId, QString("key:openai"));
        QCOMPARE(store.selection()->model, std::optional<QString>("o3"));
        QCOMPARE(sheet.picked(), 1);
        QWidget* mark = sheet.findChild<QWidget*>("picker.model.key:openai.o3")->findChild<QWidget*>("picker.inUse");
        QVERIFY(mark);
        // It comes in on the pick's spring.
        QCOMPARE(QLTransition::lastRun(mark)->transition, QLTransition::Transition::arrival);
        QCOMPARE(QLTransition::lastRun(mark)->animation.durationMs, ModelPickerSheet::pickMotion().durationMs);
        QVERIFY(sheet.isVisible());
        QVERIFY(closed.isEmpty());
        QVERIFY(closed.wait(QLTest::waitMs));
        QVERIFY(!sheet.isVisible());
        QTRY_VERIFY(world->service().count("POST", "/api/world/engines") >= 1);
        // The saved pick names the engine and the model, and never a time of the client's.
        const QJsonObject sent = QJsonDocument::fromJson(world->service().requests("POST", "/api/world/engines").last().body).object();
        QCOMPARE(sent, (QJsonObject{{"engine", "key:openai"}, {"model", "o3"}}));
    }

    void search() {
        ModelStore& store = world->account()->models();
        QVERIFY(await(store.refresh()).ok());
        ModelPickerSheet sheet(world->account()->api(), store);
        const auto shown = [&sheet](const char* name) {
            auto* widget = sheet.findChild<QWidget*>(QString::fromLatin1(name));
            return widget && widget->isVisibleTo(&sheet);
        };
        sheet.findChild<QLineEdit*>("picker.search")->setText("O3");
        QTRY_VERIFY(!shown("picker.engine.sub:claude-code@Studio"));
        QVERIFY(shown("picker.model.key:openai.o3"));
        QVERIFY(!shown("picker.model.key:openai.gpt-4o"));
        QVERIFY(!shown("picker.notReady.sub:codex-cli@Attic"));
        QVERIFY(!shown("picker.advanced"));
        QVERIFY(!shown("picker.provider.mistral"));
        // One family found: no family headers.
        for (QLText* family : sheet.findChild<QWidget*>("picker.engine.key:openai")->findChildren<QLText*>("picker.family"))
            QVERIFY(!family->isVisibleTo(&sheet));
        // A blank is a search too: it matches names with a blank and nothing else.
        sheet.setQuery(" ");
        QTRY_VERIFY(!shown("picker.model.key:openai.o3"));
        QVERIFY(!shown("picker.engine.key:openai"));
        QVERIFY(!shown("picker.notReady.sub:codex-cli@Attic"));
        sheet.setQuery("mis");
        QVERIFY(shown("picker.provider.mistral"));
        QVERIFY(!shown("picker.engine.key:openai"));
    }

    // The search hides what it leaves out and shows it again as it was: typing and clearing make no
    // row again, the row with the keyboard keeps it while it matches, and the scroll stays.
    void typingKeepsTheRows() {
        ModelStore& store = world->account()->models();
        QVERIFY(await(store.refresh()).ok());
        ModelPickerSheet sheet(world->account()->api(), store);
        sheet.resize(420, 260);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        auto* gpt = sheet.findChild<QAbstractButton*>("picker.model.key:openai.gpt-4o");
        auto* o3 = sheet.findChild<QAbstractButton*>("picker.model.key:openai.o3");
        auto* opus = sheet.findChild<QAbstractButton*>("picker.model.sub:claude-code@Studio.opus");
        auto* codex = sheet.findChild<QWidget*>("picker.notReady.sub:codex-cli@Attic");
        QVERIFY(gpt && o3 && opus && codex);
        const QList<QPointer<QWidget>> kept{gpt, o3, opus, codex};
        const qsizetype made = sheet.rows()->madeCount();

        auto* search = sheet.findChild<QLineEdit*>("picker.search");
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("o3"));
        QVERIFY(o3->isVisible());
        // A model the search leaves out goes back up to the top edge as it fades, on the pick's
        // spring, taking no clicks meanwhile; then it is hidden.
        QWidget* gptRow = gpt;
        while (gptRow->parentWidget() && gptRow->parentWidget()->objectName() != QLatin1String("picker.models.key:openai"))
            gptRow = gptRow->parentWidget();
        QVERIFY(gptRow->parentWidget());
        QCOMPARE(QLTransition::lastRun(gptRow)->transition, QLTransition::Transition::leave);
        QCOMPARE(QLTransition::lastRun(gptRow)->animation.durationMs, ModelPickerSheet::pickMotion().durationMs);
        QVERIFY(gptRow->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_VERIFY(!gpt->isVisible());
        QVERIFY(!gptRow->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(!opus->isVisible());
        QVERIFY(!codex->isVisible());
        QCOMPARE(QApplication::focusWidget(), search);
        for (int i = 0; i < 2; ++i) QTest::keyClick(search, Qt::Key_Backspace);
        QCOMPARE(search->text(), QString());
        for (const QPointer<QWidget>& row : kept) {
            QVERIFY(row);
            QVERIFY(row->isVisible());
        }
        // Shown again, it comes down from the top edge as it fades in.
        QCOMPARE(QLTransition::lastRun(gptRow)->transition, QLTransition::Transition::arrival);
        QCOMPARE(sheet.findChild<QAbstractButton*>("picker.model.key:openai.gpt-4o"), gpt);
        QCOMPARE(sheet.rows()->madeCount(), made);

        // The keyboard on a row that still matches stays there as the search narrows and widens.
        gpt->setFocus();
        sheet.setQuery(QStringLiteral("g"));
        QVERIFY(gpt->isVisible());
        QTRY_VERIFY(!o3->isVisible());
        QCOMPARE(QApplication::focusWidget(), gpt);
        sheet.setQuery(QString());
        QCOMPARE(QApplication::focusWidget(), gpt);
        QCOMPARE(sheet.findChild<QAbstractButton*>("picker.model.key:openai.gpt-4o"), gpt);
        QCOMPARE(sheet.rows()->madeCount(), made);
    }

    // A reload of the store updates the rows in place: the row with the keyboard keeps it and shows
    // the new words, the query typed so far stays, and a reload that changes nothing makes nothing.
    void aReloadKeepsTheKeyboardAndTheQuery() {
        ModelStore& store = world->account()->models();
        QVERIFY(await(store.refresh()).ok());
        ModelPickerSheet sheet(world->account()->api(), store);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        auto* gpt = sheet.findChild<QAbstractButton*>("picker.model.key:openai.gpt-4o");
        QVERIFY(gpt);
        gpt->setFocus();
        const qsizetype made = sheet.rows()->madeCount();

        QVERIFY(await(store.refresh()).ok());
        QCOMPARE(sheet.rows()->madeCount(), made);
        QByteArray slower = engines;
        slower.replace("fast everyday", "slow");
        world->service().on("GET", "/api/world/engines", FakeService::Response::json(slower));
        QVERIFY(await(store.refresh()).ok());
        QCOMPARE(sheet.findChild<QAbstractButton*>("picker.model.key:openai.gpt-4o"), gpt);
        QCOMPARE(QApplication::focusWidget(), gpt);
        QCOMPARE(gpt->findChild<QLText*>("picker.tier")->text(), QStringLiteral("Slow"));
        QCOMPARE(sheet.rows()->madeCount(), made);

        auto* search = sheet.findChild<QLineEdit*>("picker.search");
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("gp"));
        QVERIFY(await(store.refresh()).ok());
        QCOMPARE(QApplication::focusWidget(), search);
        QCOMPARE(search->text(), QStringLiteral("gp"));
        QCOMPARE(sheet.findChild<QAbstractButton*>("picker.model.key:openai.gpt-4o"), gpt);
    }

    // An engine with hundreds of models makes the rows near the view only; a screen reader still
    // lists every model by name, the search reaches one never made, and Tab walks the made rows.
    void manyModelsAreMadeAsTheyComeIntoView() {
        QJsonArray models;
        for (int i = 1; i <= 400; ++i) models.append(QJsonObject{{"id", QStringLiteral("m%1").arg(i)}, {"name", QStringLiteral("Model %1").arg(i)}});
        const QJsonObject many{{"engines", QJsonArray{QJsonObject{{"id", "key:openai"}, {"kind", "key"}, {"provider", "openai"},
                                                                  {"label", "OpenAI"}, {"ready", true}, {"models", models}}}}};
        world->service().on("GET", "/api/world/engines", FakeService::Response::json(QJsonDocument(many).toJson()));
        ModelStore& store = world->account()->models();
        QVERIFY(await(store.refresh()).ok());
        ModelPickerSheet sheet(world->account()->api(), store);
        const auto madeModels = [&sheet] {
            qsizetype made = 0;
            for (QAbstractButton* button : sheet.findChildren<QAbstractButton*>())
                if (button->objectName().startsWith(QLatin1String("picker.model.key:openai."))) ++made;
            return made;
        };
        // Not even once all of them, before the sheet shows.
        QVERIFY2(madeModels() > 0 && madeModels() < 100, qPrintable(QString::number(madeModels())));
        sheet.show();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        QTRY_VERIFY(madeModels() > 0);
        QVERIFY2(madeModels() < 100, qPrintable(QString::number(madeModels())));

        auto* list = sheet.findChild<QWidget*>("picker.models.key:openai");
        QVERIFY(list);
        QAccessibleInterface* listed = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(listed->role(), QAccessible::List);
        QCOMPARE(listed->childCount(), 400);
        QCOMPARE(listed->child(399)->text(QAccessible::Name), QStringLiteral("Model 400"));
        QCOMPARE(listed->child(399)->role(), QAccessible::ListItem);

        auto* first = sheet.findChild<QAbstractButton*>("picker.model.key:openai.m1");
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), sheet.findChild<QAbstractButton*>("picker.model.key:openai.m2"));

        sheet.setQuery(QStringLiteral("Model 400"));
        QTRY_VERIFY(sheet.findChild<QAbstractButton*>("picker.model.key:openai.m400"));
        auto* last = sheet.findChild<QAbstractButton*>("picker.model.key:openai.m400");
        QTRY_VERIFY(last->isVisible());
        QCOMPARE(listed->childCount(), 1);
        last->click();
        QCOMPARE(store.selection()->model, std::optional<QString>("m400"));
    }

    // While the store loads, the spinner stands in the middle of the list at the size the sheet shows.
    void loadingSpinnerInTheMiddle() {
        const auto held = FakeService::hold();
        world->service().on("GET", "/api/world/models/providers", FakeService::Response::json(providers).held(held));
        ModelStore& store = world->account()->models();
        ModelPickerSheet sheet(world->account()->api(), store);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto* spinner = sheet.findChild<QWidget*>("picker.loading");
        QVERIFY(spinner && spinner->isVisible());
        const QWidget* list = spinner->parentWidget();
        QTRY_VERIFY((spinner->geometry().center() - list->rect().center()).manhattanLength() <= 2);
        sheet.resize(sheet.width() + 80, sheet.height() + 120);
        QTRY_VERIFY((spinner->geometry().center() - list->rect().center()).manhattanLength() <= 2);
        held->release();
        QTRY_VERIFY(store.loaded());
        QTRY_VERIFY(!spinner->isVisible());
    }

    void nothingReady() {
        world->service().on("GET", "/api/world/engines", FakeService::Response::json(noneReady));
        ModelStore& store = world->account()->models();
        QVERIFY(await(store.refresh()).ok());
        QVERIFY(ModelPickerSheet::noEngineReady(store));
        ModelPickerSheet sheet(world->account()->api(), store);
        auto* connect = sheet.findChild<QAbstractButton*>("models.connect");
        QVERIFY(connect);
        QVERIFY(!sheet.findChild<QWidget*>("picker.provider.mistral"));
        sheet.show();
        // Its symbols take the colours of the appearance in force, also after a switch: dark strokes in
        // light, light ones in dark.
        QWidget* plus = connect->findChild<QWidget*>("picker.addAI.plus");
        QWidget* chevron = connect->findChild<QWidget*>("picker.addAI.chevron");
        QVERIFY(plus && chevron);
        const auto strokes = [](QWidget* glyph) {
            QImage image(glyph->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            glyph->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            image = image.convertToFormat(QImage::Format_ARGB32);
            int darkest = 255;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 20) darkest = std::min(darkest, QColor(image.pixel(x, y)).lightness());
            return darkest;
        };
        QVERIFY(strokes(plus) < 128 && strokes(chevron) < 128);
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        switchDesktopTo(settings, true);
        QVERIFY(strokes(plus) > 128 && strokes(chevron) > 128);
        switchDesktopTo(settings, false);
        QVERIFY(strokes(plus) < 128 && strokes(chevron) < 128);
        connect->click();
        QVERIFY(sheet.addSheet());
        QCOMPARE(sheet.addSheet()->path(), AddYourAISheet::Path::choose);
    }

private:
    std::unique_ptr<AppWorld> world;
};

QL_TEST(ModelPickerTest)
#include "tst_ModelPicker.moc"
