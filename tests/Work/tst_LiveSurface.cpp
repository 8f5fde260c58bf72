#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/LiveSurface.h"
#include "Quorlith/Work/LiveCard.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// Whether two colours agree within `slack` on each channel.
bool near(QColor a, QColor b, int slack) {
    return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack && std::abs(a.blue() - b.blue()) <= slack &&
           std::abs(a.alpha() - b.alpha()) <= slack;
}

}  // namespace

// The live card surface as painted: opaque fill in the screen's background, its corners left clear,
// and the outline's width following the desktop's contrast.
class TestLiveSurface : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() {
        world_.kit().desktop().setDarkOverride(false);
        world_.kit().desktop().setIncreasedContrastOverride(std::nullopt);
        world_.kit().desktop().applyPortalSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"), 0u);
    }

    void paints_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<uint>("contrast");  // the portal's value: 1 asks for more
        QTest::newRow("light") << true << false << 0u;
        QTest::newRow("dark") << true << true << 0u;
        QTest::newRow("light, increased contrast") << true << false << 1u;
        QTest::newRow("dark, increased contrast") << true << true << 1u;
        QTest::newRow("off") << false << false << 1u;
    }
    void paints() {
        QFETCH(bool, on);
        QFETCH(bool, dark);
        QFETCH(uint, contrast);
        DesktopSettings& desktop = world_.kit().desktop();
        desktop.setDarkOverride(dark);
        desktop.applyPortalSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"), contrast);
        QCOMPARE(desktop.increasedContrast(), contrast == 1);

        QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            LiveSurface::paint(painter, QRectF(image.rect()), LiveSurface::lookFor(desktop, on));
        }
        if (!on) {
            QImage clear(image.size(), image.format());
            clear.fill(Qt::transparent);
            QCOMPARE(image, clear);
            return;
        }
        const QColor fill = dark ? QColor(Qt::black) : QColor(Qt::white);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(119, 79).alpha(), 0);
        QCOMPARE(image.pixelColor(60, 40), fill);
        // The left edge's first column holds the outline: wholly at 1 wide, about half of it at 0.5 wide
        // (the two lie 12 steps apart; the slack is half that, for the rasteriser's coverage); the next
        // column is the fill again.
        const qreal width = contrast == 1 ? 1.0 : 0.5;
        const QColor edge = Color::laidOver(Color::withOpacity(Color::separator(dark), width), fill);
        QVERIFY2(near(image.pixelColor(0, 40), edge, 5),
                 qPrintable(image.pixelColor(0, 40).name(QColor::HexArgb) + QStringLiteral(" != ") + edge.name(QColor::HexArgb)));
        QCOMPARE(image.pixelColor(1, 40), fill);
    }

    // The chat's live card stands on the surface.
    void liveCardStandsOnTheSurface() {
        LiveCard::Look look;
        look.botName = QStringLiteral("Ledger");
        look.title = QStringLiteral("Tidy");
        LiveCard card(world_.kit(), look, nullptr);
        card.resize(240, 120);
        const QImage image = card.grab().toImage();
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(image.width() / 2, 3), QColor(Qt::white));
    }

private:
    AppWorld world_;
};

QL_TEST(TestLiveSurface)
#include "tst_LiveSurface.moc"
