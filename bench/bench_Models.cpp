/*
 * Measures three costs of working with models: refreshing a store from a local fake service,
 * finding the model meant by a typed phrase, and decoding a catalog. The JSON bodies are generated
 * in memory with predictable ids, so a result can be checked against a known model or count. The
 * two store tests register their answers before the first refresh, while the catalog test decodes
 * its bytes directly and needs no service. Each test collects 50 samples in milliseconds and
 * passes them to one function that prints the median and the 90th percentile; the checks cover
 * results, not speed.
 */
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Wire/ModelCatalogView.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"
#include "tests/support/TestPreferences.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>

namespace {

QByteArray bytes(const QJsonObject& json) { return QJsonDocument(json).toJson(QJsonDocument::Compact); }

// `count` engines of `models` models each, all ready.
QJsonObject engines(int count, int models) {
    // Engine and model numbers go into both id and name, so no two models share an id. Ten engines
    // of 50 models run from model-0-0 to model-9-49.
    QJsonArray list;
    for (int e = 0; e < count; ++e) {
        QJsonArray infos;
        for (int m = 0; m < models; ++m)
            infos.append(QJsonObject{{"id", QStringLiteral("model-%1-%2").arg(e).arg(m)},
                                     {"name", QStringLiteral("Model %1 %2 (preview) via Cloud").arg(e).arg(m)}});
        list.append(QJsonObject{{"id", QStringLiteral("engine-%1").arg(e)}, {"kind", "key"}, {"provider", "openai"},
                                {"label", "E"}, {"ready", true}, {"models", infos}});
    }
    return {{"engines", list}, {"defaultEngine", "engine-0"}};
}

// Model ids restart at m0 for each maker, so an id is unique only within its maker.
QByteArray catalog(int makers, int models) {
    QJsonArray list;
    for (int k = 0; k < makers; ++k) {
        QJsonArray entries;
        // The month is 1 + m % 12, padded to two digits: m = 0 gives 01, m = 11 gives 12 and m =
        // 12 gives 01 again. With 50 models per maker, several share a release date, so ordering
        // by date meets ties.
        for (int m = 0; m < models; ++m)
            entries.append(QJsonObject{{"id", QStringLiteral("m%1").arg(m)}, {"name", QStringLiteral("Model %1").arg(m)},
                                       {"releasedAt", QStringLiteral("2025-%1-01T00:00:00Z").arg(1 + m % 12, 2, 10, QLatin1Char('0'))}});
        // The route with order 2 is listed ahead of the one with order 1, so the input is not
        // already sorted by that field.
        list.append(QJsonObject{{"id", QStringLiteral("maker%1").arg(k)},
                                {"routes", QJsonArray{QJsonObject{{"id", "r2"}, {"kind", "key"}, {"title", "Key"}, {"order", 2}},
                                                      QJsonObject{{"id", "r1"}, {"kind", "qai"}, {"title", "qAI"}, {"order", 1}}}},
                                {"models", entries}});
    }
    return bytes(QJsonObject{{"makers", list}});
}

// Sorts its own copy and needs at least one sample, since at() has no valid index in an empty
// list. For 50 samples it reads index 25 for the median and index 45 for p90.
void report(const char* what, QList<double> times) {
    std::sort(times.begin(), times.end());
    qInfo("%s: median %.3f ms, p90 %.3f ms", what, times.at(times.size() / 2), times.at(times.size() * 9 / 10));
}

}

// Figures of the model store and the model catalog.
class BenchModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A whole refresh: five reads from the local server, applied and reconciled, until `loaded`.
    void refreshToLoaded() {
        FakeService service;
        FixedTokens tokens;
        TestNet net;
        TestPreferences preferences;
        service.on("GET", "/api/world/models/providers",
                   FakeService::Response::json(R"({"providers":[{"id":"openai","name":"OpenAI","state":"connected"}]})"));
        service.on("GET", "/api/world/models", FakeService::Response::json(R"({"routes":[],"jobs":[]})"));
        // Six engines of eight models give 48 models to apply in each refresh.
        service.on("GET", "/api/world/engines", FakeService::Response::json(bytes(engines(6, 8))));
        service.on("GET", "/api/world/home-base", FakeService::Response::json(R"({"engines":[]})"));
        service.on("GET", "/api/world/machines", FakeService::Response::json(R"({"machines":[{"name":"Studio","online":true}]})"));
        QList<double> times;
        for (int i = 0; i < 50; ++i) {
            // A new store for each round makes every sample start from a store that has not
            // loaded. The service and the preferences are shared by all rounds.
            ModelStore store(ModelStore::Needs{net.api(service.base(), &tokens), preferences.app(), nullptr, nullptr, {}});
            QElapsedTimer clock;
            clock.start();
            QVERIFY(await(store.refresh()).ok());
            times.append(double(clock.nsecsElapsed()) / 1e6);
            // Checked after the sample is taken: a refresh that reports ok must also leave the
            // store marked as loaded.
            QVERIFY(store.loaded());
        }
        report("model store refresh to loaded (five local reads)", times);
    }

    // "use ..." over 500 models of ready engines.
    void matchOverFiveHundredModels() {
        FakeService service;
        FixedTokens tokens;
        TestNet net;
        TestPreferences preferences;
        service.on("GET", "/api/world/engines", FakeService::Response::json(bytes(engines(10, 50))));
        ModelStore store(ModelStore::Needs{net.api(service.base(), &tokens), preferences.app(), nullptr, nullptr, {}});
        // The read happens once, outside the timed loop, so the samples below hold only the
        // matching.
        QVERIFY(await(store.refresh()).ok());
        QList<double> times;
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer clock;
            clock.start();
            // The phrase means the last model of the last engine, which a scan in list order
            // reaches last. It leaves out the "(preview) via Cloud" part of the name and adds "for
            // now", so an exact comparison with the name would not find it.
            const auto match = store.matchModelSwitch(QStringLiteral("use model 9 49 for now"));
            times.append(double(clock.nsecsElapsed()) / 1e6);
            QVERIFY(match && match->model == QLatin1String("model-9-49"));
        }
        report("matchModelSwitch over 500 models", times);
    }

    // Decoding (with the three orders) a catalog of 20 makers with 50 models each.
    void decodeCatalog() {
        const QByteArray body = catalog(20, 50);
        QList<double> times;
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer clock;
            clock.start();
            // The sample includes parsing the JSON text as well as building the view; only the
            // generation of the body is left out.
            const ModelCatalogView view = ModelCatalogView::fromJson(Json::parse(body));
            times.append(double(clock.nsecsElapsed()) / 1e6);
            QCOMPARE(view.makers.size(), 20);
        }
        report("catalog of 20 makers x 50 models decoded and ordered", times);
    }
};

QL_TEST(BenchModels)
#include "bench_Models.moc"
