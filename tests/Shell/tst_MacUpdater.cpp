#include "Quorlith/Shell/MacUpdater.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QThread>
#include <QTest>

namespace {

class FakeFramework final : public UpdateFramework {
public:
    struct State {
        int starts = 0;
        int checks = 0;
        std::optional<QString> failure;
        std::function<void(bool)> report;
        bool canCheckAtStart = true;
    };
    explicit FakeFramework(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::optional<QString> start() override {
        ++state_->starts;
        return state_->failure;
    }
    void watchCanCheck(std::function<void(bool)> report) override {
        state_->report = report;
        report(state_->canCheckAtStart);
    }
    void checkForUpdates() override { ++state_->checks; }

private:
    std::shared_ptr<State> state_;
};

// The log lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            lines() << message;
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }
    [[nodiscard]] static QStringList startFailures() { return lines().filter(MacUpdater::startFailurePrefix); }

private:
    QtMessageHandler previous_;
};

std::function<std::optional<QString>()> key(std::optional<QString> value) {
    return [value] { return value; };
}

}

class MacUpdaterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutRealKeyNothingStartsAndTheItemStaysDisabled_data() {
        QTest::addColumn<std::optional<QString>>("configured");
        QTest::newRow("missing") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("placeholder") << std::optional<QString>(MacUpdater::placeholderKey);
    }
    void withoutRealKeyNothingStartsAndTheItemStaysDisabled() {
        QFETCH(std::optional<QString>, configured);
        auto state = std::make_shared<FakeFramework::State>();
        MacUpdater updater(std::make_unique<FakeFramework>(state), key(configured));
        CheckForUpdatesButton appMenu(updater);
        CheckForUpdatesButton trayMenu(updater);
        LogCapture log;
        updater.start();
        QCoreApplication::processEvents();
        QCOMPARE(state->starts, 0);
        QVERIFY(!updater.ready());
        QVERIFY(!updater.canCheck());
        QVERIFY(!appMenu.isEnabled());
        QVERIFY(!trayMenu.isEnabled());
        QCOMPARE(appMenu.text(), QStringLiteral("Check for Updates…"));
        appMenu.trigger();
        QCOMPARE(state->checks, 0);
        QVERIFY(LogCapture::lines().isEmpty());
    }

    void thisBuildHasNoKey() {
        QVERIFY(!MacUpdater().keyIsSet());
        QCOMPARE(MacUpdater::placeholderKey.size(), 34);
    }

    void failedStartWritesOneLineAndStaysOff() {
        auto state = std::make_shared<FakeFramework::State>();
        state->failure = QStringLiteral("the feed address is missing");
        MacUpdater updater(std::make_unique<FakeFramework>(state), key(QStringLiteral("real-key")));
        CheckForUpdatesButton item(updater);
        LogCapture log;
        updater.start();
        QCoreApplication::processEvents();
        QCOMPARE(LogCapture::startFailures(),
                 QStringList{QStringLiteral("quorlith updates did not start: the feed address is missing")});
        QVERIFY(!updater.ready());
        QVERIFY(!item.isEnabled());
    }

    void aKeyWithoutAnUpdaterOnThisSystemFailsToStart() {
        MacUpdater updater({}, key(QStringLiteral("real-key")));
        LogCapture log;
        updater.start();
        QCOMPARE(LogCapture::startFailures().size(), 1);
        QVERIFY(!updater.ready());
    }

    void startedUpdaterDrivesBothItems() {
        auto state = std::make_shared<FakeFramework::State>();
        MacUpdater updater(std::make_unique<FakeFramework>(state), key(QStringLiteral("real-key")));
        CheckForUpdatesButton appMenu(updater);
        CheckForUpdatesButton trayMenu(updater);
        updater.start();
        QVERIFY(updater.ready());
        QVERIFY(waitUntil([&] { return appMenu.isEnabled() && trayMenu.isEnabled(); }));

        // The framework reports from its own thread.
        QThread* worker = QThread::create([report = state->report] { report(false); });
        worker->start();
        worker->wait();
        delete worker;
        QVERIFY(waitUntil([&] { return !appMenu.isEnabled() && !trayMenu.isEnabled(); }));
        QVERIFY(!updater.canCheck());

        state->report(true);
        QVERIFY(waitUntil([&] { return appMenu.isEnabled(); }));
        appMenu.trigger();
        QCOMPARE(state->checks, 1);

        updater.start();
        QCOMPARE(state->starts, 1);
    }
};

QL_TEST(MacUpdaterTest)
#include "tst_MacUpdater.moc"
