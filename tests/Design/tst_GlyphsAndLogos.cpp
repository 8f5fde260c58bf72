#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/PressScale.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/TestMain.h"

#include <QPainter>
#include <QPushButton>
#include <QSet>

namespace {

// The symbol names the glyph table lists, read from the table file itself.
QStringList tableNames() {
    QStringList names;
#define QL_GLYPH(name, drawing) names << QStringLiteral(name);
#define QL_GLYPH_BOLD(name, drawing)
#define QL_LOGO(name, drawing)
#include "Quorlith/Resources/GlyphTable.inc"
#undef QL_GLYPH
#undef QL_GLYPH_BOLD
#undef QL_LOGO
    return names;
}

QImage render(QWidget& widget, QColor background) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}

class TestGlyphs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyNameHasADrawing() {
        const QStringList names = tableNames();
        QVERIFY(names.size() > 150);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        for (const QString& name : names) {
            const std::optional<SymbolName> symbol = SymbolName::find(name);
            QVERIFY2(symbol, qPrintable(name));
            QVERIFY2(Glyphs::hasDrawing(*symbol), qPrintable(name));
            const QPixmap pixmap = Glyphs::pixmap(*symbol, 20, QColor(Qt::black), 1.0);
            QVERIFY2(!pixmap.isNull(), qPrintable(name));
            // Not a blank icon: some pixels are drawn.
            const QImage image = pixmap.toImage();
            bool drawn = false;
            for (int y = 0; y < image.height() && !drawn; ++y)
                for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
            QVERIFY2(drawn, qPrintable(name));
            // The bold lookup reaches a packed drawing for every name too.
            QVERIFY2(Glyphs::hasDrawing(*symbol, Glyphs::Weight::bold), qPrintable(name));
        }
        // Names the controls themselves ask for.
        for (const char* name : {"checkmark", "plus.circle.fill", "puzzlepiece.extension", "arrow.up", "stop.fill"})
            QVERIFY(SymbolName::isKnown(name));
    }

    // A name the table gives a bold drawing draws it only when asked for bold; every other name draws
    // its one drawing in either weight.
    void boldDrawings_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("bold");
        QTest::newRow("bold drawing listed") << QStringLiteral("waveform") << QStringLiteral(":/glyph/regular/waveform.svg")
                                             << QStringLiteral(":/glyph/bold/waveform.svg");
        QTest::newRow("already bold") << QStringLiteral("arrow.up") << QStringLiteral(":/glyph/bold/arrow-up.svg")
                                      << QStringLiteral(":/glyph/bold/arrow-up.svg");
        QTest::newRow("filled, no bold drawing") << QStringLiteral("stop.fill") << QStringLiteral(":/glyph/fill/stop.svg")
                                                 << QStringLiteral(":/glyph/fill/stop.svg");
        QTest::newRow("bot mark") << QStringLiteral("ql.bot") << QString() << QString();
    }
    void boldDrawings() {
        QFETCH(QString, name);
        QFETCH(QString, listed);
        QFETCH(QString, bold);
        const SymbolName symbol = *SymbolName::find(name);
        QCOMPARE(Glyphs::resourcePath(symbol), listed);
        QCOMPARE(Glyphs::resourcePath(symbol, Glyphs::Weight::listed), listed);
        QCOMPARE(Glyphs::resourcePath(symbol, Glyphs::Weight::bold), bold);
        QVERIFY(Glyphs::hasDrawing(symbol, Glyphs::Weight::bold));
    }

    // The bold drawing is packed and is the heavier one: it covers more of its box.
    void boldWaveformIsHeavier() {
        const auto coverage = [](Glyphs::Weight weight) {
            const QImage image = Glyphs::pixmap("waveform", 40, QColor(Qt::black), 1.0, weight).toImage();
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
            return sum;
        };
        const qint64 regular = coverage(Glyphs::Weight::listed);
        QVERIFY(regular > 0);
        QVERIFY2(coverage(Glyphs::Weight::bold) > regular * 5 / 4, "the bold waveform is no heavier than the regular one");
    }

    void customNamesAreExact() {
        QVERIFY(SymbolName::find(QStringLiteral("ql.bot"))->isBotMark());
        QVERIFY(SymbolName::find(QStringLiteral("ql.bot.plus"))->isBotMark());
        // Another letter case is a system symbol name, and the table has none such.
        QVERIFY(!SymbolName::find(QStringLiteral("QL.BOT")));
        QVERIFY(!SymbolName::find(QStringLiteral("Plus")));
        QVERIFY(!SymbolName::isKnown("no.such.symbol"));
    }

    void botMarkStroke() {
        QCOMPARE(BotMark::strokeWidth(10), 1.2);
        QVERIFY(qFuzzyCompare(BotMark::strokeWidth(40), 3.4));
    }

    void filledEyesAreHoles() {
        DesignEnvironment environment;
        BotMark mark(100, true, false);
        mark.resize(100, 100);
        mark.setColor(QColor(Qt::black));
        const QImage image = render(mark, QColor(Qt::green));
        // Head pixels are black; the eye centres show the green behind the mark.
        QCOMPARE(image.pixelColor(50, 20), QColor(Qt::black));
        const qreal eyeCentreX = 50 - (0.17 * 100) / 2 - (0.11 * 100) / 2;
        QCOMPARE(image.pixelColor(int(eyeCentreX), 50), QColor(Qt::green));
        QCOMPARE(image.pixelColor(int(100 - eyeCentreX), 50), QColor(Qt::green));
    }

    void outlinedMarkAndBadge() {
        DesignEnvironment environment;
        QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::green);
        {
            QPainter painter(&image);
            QLGlyph::paint(painter, QRectF(20, 20, 40, 40), "ql.bot.plus", true, QColor(Qt::black));
        }
        // The badge reaches past the mark's square at the bottom right.
        QVERIFY(image.pixelColor(61, 59) != QColor(Qt::green));
        QCOMPARE(image.pixelColor(75, 75), QColor(Qt::green));

        QLGlyph outlined("ql.bot", 40, false);
        outlined.resize(40, 40);
        outlined.setColor(QColor(Qt::black));
        const QImage hollow = render(outlined, QColor(Qt::white));
        // The outlined head is open inside, with its eyes drawn in the colour.
        QCOMPARE(hollow.pixelColor(20, 12), QColor(Qt::white));
        QCOMPARE(hollow.pixelColor(int(20 - 0.17 * 20 - 0.05 * 40 + 1), 20), QColor(Qt::black));
    }

    void scaledGlyph() {
        const QLScaledGlyph metric{22, QFont::Medium, 1.3, false};
        QCOMPARE(metric.size(1.0), 22.0);
        QVERIFY(qFuzzyCompare(metric.size(3.0), 28.6));
        QCOMPARE(metric.size(0.8), 22.0);
        QCOMPARE(metric.font().pixelSize(), 22);
    }
};

class TestLogos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lookups_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        const QStringList all = {"logo/chatgpt", "logo/gemini", "logo/google-workspace-admin", "logo/si-stripe",
                                 "logo/mk-githubcopilot", "logo/brand-huggingface", "logo/claude"};
        QTest::newRow("house id") << "Quorlith_AI" << QStringList() << "QuGlyph";
        QTest::newRow("path") << "providers/openai" << all << "logo/chatgpt";
        QTest::newRow("dotted") << "openai.v2" << all << "logo/chatgpt";
        QTest::newRow("capitals") << "OpenAI" << all << "logo/chatgpt";
        QTest::newRow("workspace suffix removed") << "google-workspace" << all << "logo/gemini";
        QTest::newRow("admin under the raw id") << "google-workspace-admin" << all << "logo/google-workspace-admin";
        QTest::newRow("connector id") << "stripe-mcp" << all << "logo/si-stripe";
        QTest::newRow("tool mark") << "github-copilot" << all << "logo/mk-githubcopilot";
        QTest::newRow("alias missing, provider found") << "huggingface" << all << "logo/brand-huggingface";
        QTest::newRow("underscore to dash") << "azure_openai" << QStringList{"logo/microsoft-copilot"} << "logo/microsoft-copilot";
        QTest::newRow("first choice image missing") << "claude-duet" << QStringList{"logo/brand-claude-duet"} << "logo/brand-claude-duet";
        QTest::newRow("nothing exists") << "openai" << QStringList() << "";
    }
    void lookups() {
        QFETCH(QString, id);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        int probes = 0;
        const auto exists = [&](const QString& name) {
            ++probes;
            return existing.contains(name);
        };
        QCOMPARE(logoAssetName(id, exists).value_or(QString()), expected);
        QVERIFY(probes <= 10);
    }

    void looks() {
        QCOMPARE(logoLook(std::nullopt), LogoLook::fallback);
        QCOMPARE(logoLook(QStringLiteral("QuGlyph")), LogoLook::templated);
        QCOMPARE(logoLook(QStringLiteral("logo/mk-githubcopilot")), LogoLook::templated);
        QCOMPARE(logoLook(QStringLiteral("logo/si-stripe")), LogoLook::colourTile);
        QCOMPARE(logoLook(QStringLiteral("logo/si-ollama")), LogoLook::templated);
        QCOMPARE(logoLook(QStringLiteral("logo/brand-huggingface")), LogoLook::whiteTile);
        QCOMPARE(logoLook(QStringLiteral("logo/chatgpt")), LogoLook::colourTile);
        QCOMPARE(logoLook(QStringLiteral("logo/br-slack")), LogoLook::brandTile);
        QVERIFY(isColouredSimpleIcon(QStringLiteral("si-zapier")));
    }

    void shippedImages() {
        // The application ships its own marks and the one-colour marks of the makers the icon set
        // carries; other makers fall back to a symbol.
        QVERIFY(logoImageExists(QStringLiteral("QuGlyph")));
        QVERIFY(logoImageExists(QStringLiteral("logo/mk-terminal")));
        QVERIFY(logoImageExists(QStringLiteral("logo/mk-ops")));
        QCOMPARE(logoAssetName(QStringLiteral("tool-command")), std::optional<QString>(QStringLiteral("logo/mk-terminal")));
        QCOMPARE(logoAssetName(QStringLiteral("house")), std::optional<QString>(QStringLiteral("QuGlyph")));
        const std::pair<const char*, const char*> marks[] = {{"gmail", "logo/br-google"},         {"google-workspace-admin", "logo/br-google"},
                                                             {"openai", "logo/br-openai"},        {"outlook-calendar", "logo/br-outlook"},
                                                             {"stripe-mcp", "logo/br-stripe"},    {"x-fernhook", "logo/br-x"},
                                                             {"Slack", "logo/br-slack"},          {"icloud-calendar", "logo/br-apple"}};
        for (const auto& [id, mark] : marks)
            QCOMPARE(logoAssetName(QString::fromLatin1(id)), std::optional<QString>(QString::fromLatin1(mark)));
        LogoView maker(QStringLiteral("anthropic"), 32, "cpu");
        QCOMPARE(maker.look(), LogoLook::fallback);
        QCOMPARE(maker.size(), QSize(32, 32));
        QCOMPARE(LogoView(QStringLiteral("openai"), 32, "cpu").look(), LogoLook::brandTile);
        QCOMPARE(LogoGlyph(QStringLiteral("slack"), 17, "cpu").imageName(), std::optional<QString>(QStringLiteral("logo/br-slack")));
        LogoView house(QStringLiteral("qai"), 32, "cpu");
        QCOMPARE(house.look(), LogoLook::templated);
        LogoGlyph glyph(QStringLiteral("anthropic"), 17, "cpu");
        QVERIFY(!glyph.imageName());
        LogoGlyph tool(QStringLiteral("tool-web"), 17, "globe");
        QCOMPARE(tool.imageName(), std::optional<QString>(QStringLiteral("logo/mk-globe")));
    }

    void fallbackSymbolIsDrawn() {
        DesignEnvironment environment;
        LogoView view(QStringLiteral("unknown-maker"), 40, "puzzlepiece.extension");
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int drawn = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) drawn += qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(drawn > 20);
        // Nothing is drawn in the 0.12 padding.
        for (int x = 0; x < 40; ++x) QCOMPARE(qAlpha(image.pixel(x, 2)), 0);
    }

    // A maker's mark: white on a tile of its colour; a black mark takes the ink tile and the paper
    // mark, so it holds in the dark appearance too.
    void brandTiles_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("tile");
        QTest::addColumn<QColor>("mark");
        QTest::newRow("slack") << "slack" << false << QColor(0x4A, 0x15, 0x4B) << QColor(Qt::white);
        QTest::newRow("slack, dark") << "slack" << true << QColor(0x4A, 0x15, 0x4B) << QColor(Qt::white);
        QTest::newRow("github") << "github" << false << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("github, dark") << "github" << true << QColor(Qt::white) << QColor(Qt::black);
    }
    void brandTiles() {
        QFETCH(QString, id);
        QFETCH(bool, dark);
        QFETCH(QColor, tile);
        QFETCH(QColor, mark);
        DesignEnvironment environment(false, {}, dark);
        LogoView view(id, 40, "puzzlepiece.extension");
        QCOMPARE(view.look(), LogoLook::brandTile);
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Inside the tile's edge and outside the mark's padding: the tile's colour.
        QCOMPARE(image.pixelColor(20, 3).rgb(), tile.rgb());
        // The mark lies over the tile in its own colour (antialiased at its edges).
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) < 60 && std::abs(a.green() - b.green()) < 60 && std::abs(a.blue() - b.blue()) < 60;
        };
        int marked = 0;
        for (int y = 8; y < 32; ++y)
            for (int x = 8; x < 32; ++x) marked += near(image.pixelColor(x, y), mark);
        QVERIFY(marked > 20);
    }

    void brandPress() {
        DesignEnvironment environment;
        QPushButton button(QStringLiteral("Connect"));
        BrandPressStyle::apply(&button, QStringLiteral("stripe"), 24);
        QVERIFY(button.graphicsEffect());
        button.resize(120, 40);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const QImage resting = button.grab().toImage();
        auto* press = button.findChild<PressScale*>();
        QVERIFY(press);
        pressAt(&button);
        QTRY_COMPARE(press->progress(), 1.0);
        // Held, the label has given way to the logo.
        QVERIFY(button.grab().toImage() != resting);
        releaseAt(&button);
    }
};

QL_TEST(TestGlyphs)
QL_TEST(TestLogos)
#include "tst_GlyphsAndLogos.moc"
