#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Shell/CameraPicker.h"
#include "Quorlith/Shell/MacSettingsWindow.h"
#include "Quorlith/Shell/PlatformShims.h"
#include "Quorlith/Shell/Routes/AreaRoutes.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AppModel.h"
#include "tests/support/AppearanceSwitch.h"
#include "tests/support/AppWorld.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/InkLightness.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QAbstractButton>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include "Quorlith/Design/QLText.h"

class MacSettingsWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;
    std::unique_ptr<WindowController> controller;
    QPointer<MacSettingsWindow> slot;  // the application's one settings window

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        controller = std::make_unique<WindowController>(world->context(), world->screenParts());
    }
    void cleanup() {
        delete slot;
        controller.reset();
        world.reset();
    }

    // Signed out or in, both tabs are there; it opens on "General" and keeps 620 by 680 on every tab.
    void opensOnGeneralAtAFixedSize() {
        QPointer<MacSettingsWindow> window = MacSettingsWindow::open(slot, *controller);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTabWidget* tabs = window->tabs();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("General"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("This Mac"));
        QVERIFY(!tabs->tabIcon(0).isNull() && !tabs->tabIcon(1).isNull());
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(window->size(), QSize(620, 680));
        tabs->setCurrentIndex(1);
        QCOMPARE(window->size(), QSize(620, 680));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        // A page its area does not make (none is registered here) says why, truly: signed out, sign in.
        auto* title = tabs->currentWidget()->findChild<QLText*>(QStringLiteral("placeholder.title"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("This Mac"));
        QCOMPARE(tabs->currentWidget()->findChild<QLText*>(QStringLiteral("placeholder.line"))->text(),
                 QStringLiteral("Sign in to see this page."));

        // One window at a time; closing releases it, the next open starts on "General" again.
        QCOMPARE(MacSettingsWindow::open(slot, *controller), window.data());
        window->close();
        QTRY_VERIFY(!window);
        window = MacSettingsWindow::open(slot, *controller);
        QCOMPARE(window->tabs()->currentIndex(), 0);
        window->close();
        QTRY_VERIFY(!window);
    }

    // The tabs' symbols are drawn in the text colour of the appearance in force, also after a switch.
    void tabSymbolsFollowTheAppearance() {
        QPointer<MacSettingsWindow> window = MacSettingsWindow::open(slot, *controller);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto ink = [&window](int tab) { return inkLightness(window->tabs()->tabIcon(tab).pixmap(QSize(16, 16)).toImage()); };
        QVERIFY(ink(0) < 128 && ink(1) < 128);
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        switchDesktopTo(settings, true);
        QVERIFY(ink(0) > 128 && ink(1) > 128);
        switchDesktopTo(settings, false);
        QVERIFY(ink(0) < 128 && ink(1) < 128);
        window->close();
    }

    // Signed out, the application's own "General" tab says something true, never "not here yet".
    void generalSignedOutSaysWhatItNeeds() {
        registerSettingsRoutes(world->screens());
        QPointer<MacSettingsWindow> window = MacSettingsWindow::open(slot, *controller);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QWidget* general = window->tabs()->widget(0);
        QVERIFY(!general->findChild<QLText*>(QStringLiteral("placeholder.title")));
        auto* line = general->findChild<QLText*>(QStringLiteral("settings.signedOut.line"));
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("Sign in to see the settings of your account and workspace."));
        QVERIFY(world->signIn());
        QTRY_VERIFY(!window->tabs()->widget(0)->findChild<QLText*>(QStringLiteral("settings.signedOut.line")));
    }

    // The pages are the signed-in account's: opened signed out, a sign-in brings the account's page;
    // a sign-out takes it away. The chosen tab stays.
    void pagesFollowSignInAndSignOut() {
        world->screens().setGeneralPage([](WindowController& window, QWidget* parent) -> QWidget* {
            if (!window.account()) return nullptr;
            auto* page = new QLabel(QStringLiteral("The account's settings"), parent);
            page->setObjectName(QStringLiteral("stand.general"));
            return page;
        });
        QPointer<MacSettingsWindow> window = MacSettingsWindow::open(slot, *controller);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto generalTitle = [&] {
            QWidget* page = window->tabs()->widget(0);
            if (page->findChild<QLabel*>(QStringLiteral("stand.general")) || qobject_cast<QLabel*>(page))
                return QStringLiteral("account");
            auto* title = page->findChild<QLText*>(QStringLiteral("placeholder.title"));
            return title ? title->text() : QString();
        };
        QCOMPARE(generalTitle(), QStringLiteral("Settings"));
        window->tabs()->setCurrentIndex(1);

        QVERIFY(world->signIn());
        QTRY_COMPARE(generalTitle(), QStringLiteral("account"));
        QCOMPARE(window->tabs()->count(), 2);
        QCOMPARE(window->tabs()->currentIndex(), 1);
        QPointer<QWidget> accountPage = window->tabs()->widget(0);

        QVERIFY(world->signOut());
        QTRY_COMPARE(generalTitle(), QStringLiteral("Settings"));
        QTRY_VERIFY(!accountPage);
        QCOMPARE(window->tabs()->tabText(0), QStringLiteral("General"));
        QCOMPARE(window->tabs()->currentIndex(), 1);
    }

    void resizingNeverEnlarges_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QSize>("result");
        QTest::newRow("into 1600x1200") << QSize(4000, 3000) << QSizeF(1600, 1200) << QSize(1600, 1200);
        QTest::newRow("into 1600x1600") << QSize(4000, 3000) << QSizeF(1600, 1600) << QSize(1600, 1200);
        QTest::newRow("tall") << QSize(1000, 4000) << QSizeF(800, 800) << QSize(200, 800);
        QTest::newRow("smaller than the box") << QSize(300, 200) << QSizeF(1600, 1600) << QSize(300, 200);
        QTest::newRow("zero width") << QSize(0, 10) << QSizeF(5, 5) << QSize(0, 0);
    }
    void resizingNeverEnlarges() {
        QFETCH(QSize, source);
        QFETCH(QSizeF, box);
        QFETCH(QSize, result);
        QImage image(source, QImage::Format_RGB32);
        if (!image.isNull()) image.fill(Qt::darkCyan);
        QCOMPARE(ImageShims::resizedToFit(image, box.width(), box.height()).size(), result);
    }

    void jpegAtTheGivenQuality() {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::red);
        for (int x = 0; x < 64; x += 2) image.setPixelColor(x, x % 48, Qt::blue);
        const std::optional<QByteArray> high = ImageShims::jpegData(image, 0.9);
        const std::optional<QByteArray> low = ImageShims::jpegData(image, 0.1);
        QVERIFY(high && low);
        QVERIFY(high->startsWith("\xFF\xD8"));
        QVERIFY(low->size() < high->size());
        QImage decoded;
        QVERIFY(decoded.loadFromData(*high, "JPG"));
        QCOMPARE(decoded.size(), QSize(64, 48));
        QVERIFY(!ImageShims::jpegData(QImage(), 0.8));
    }

    void cameraPickerOnlyPointsToAPhotoAndCloses() {
        int picked = 0;
        CameraPicker picker([&picked](const QImage&) { ++picked; });
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        auto* text = picker.findChild<QLText*>();
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("Attach a photo from your computer instead"));
        QTest::mouseClick(picker.findChild<QAbstractButton*>(QStringLiteral("camera.close")), Qt::LeftButton);
        QVERIFY(!picker.isVisible());
        QCOMPARE(picker.result(), int(QDialog::Rejected));
        QCOMPARE(picked, 0);
    }

    void liveScreenSheetIsAtLeast560Square() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        std::unique_ptr<QWidget> sheet(makeLiveScreenSheetContent(*account));
        QCOMPARE(sheet->minimumSize(), QSize(560, 560));
    }
};

QL_TEST(MacSettingsWindowTest)
#include "tst_MacSettingsWindow.moc"
