#include "Quorlith/Views/NeedsServer.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

using Feature = ServerFeatures::Feature;

class TestNeedsServer : public QObject {
    Q_OBJECT
    TestPreferences preferences;

private Q_SLOTS:
    void init() { ServerFeatures::forget(preferences.app()); }

    // The gated control follows the record as it changes, and a hidden one gives its space back.
    void showsUnlessRecordedMissing() {
        ServerFeatures features(preferences.app(), QUrl(QStringLiteral("https://work.example.com")));
        QWidget bar;
        auto* layout = new QHBoxLayout(&bar);
        auto* before = new QPushButton(QStringLiteral("New chat"), &bar);
        auto* computer = new QPushButton(QStringLiteral("Computer"), &bar);
        layout->addWidget(before);
        layout->addWidget(computer);
        NeedsServer gate(*computer, features, Feature::computerScreen);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QVERIFY2(computer->isVisible(), "a feature nobody recorded counts as there");
        const int withBoth = bar.sizeHint().width();

        features.markMissing(QStringLiteral("/api/world/computer/screen?x=1"));
        QVERIFY(!gate.allows());
        QVERIFY(!computer->isVisible());
        QVERIFY(bar.sizeHint().width() < withBoth);

        // Another feature's record leaves it hidden; this feature's offer brings it back.
        features.record(Feature::tasks, true);
        QVERIFY(!computer->isVisible());
        features.record(Feature::computerScreen, true);
        QVERIFY(computer->isVisible());
    }

    // The gate belongs to its control: a control destroyed first, or records outliving it, are fine.
    void endsWithItsControl() {
        ServerFeatures features(preferences.app(), QUrl(QStringLiteral("https://work.example.com")));
        auto* control = new QPushButton;
        QPointer<NeedsServer> gate = new NeedsServer(*control, features, Feature::tasks);
        delete control;
        QVERIFY(gate.isNull());
        features.record(Feature::tasks, false);
    }
};

QL_TEST(TestNeedsServer)
#include "tst_NeedsServer.moc"
