/*
 * Checks how one computer's settings page looks: its tool rows, status colours, action buttons,
 * its answer to a switch of appearance, and where a failure is told. A case builds a LooksFixture,
 * whose load() scripts three lists on a fake service, fills the shared MachinesModel and returns
 * its first computer; the page is then built over that computer and the same model. A later load
 * through the same fixture reaches the open page by way of the model, not by a call on the page.
 * Expected colours are mostly read from the palette while the case runs, so they follow the
 * appearance in force at that moment.
 */
#include "Quorlith/Computers/MachineSettingsView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "tests/support/AppearanceSwitch.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QAbstractButton>
#include <QImage>
#include <QSignalSpy>
#include <QLabel>
#include <QFontInfo>
#include <QTest>

namespace {

// The model's initialiser uses the three members above it, so they must stay declared ahead of it.
// The destructor body runs before members are destroyed, so open requests end while the service,
// the tokens and the model still exist.
struct LooksFixture {
    ~LooksFixture() { net.endOpenRequests(); }
    FakeService service;
    TestNet net;
    FixedTokens tokens;
    MachinesModel model{net.api(service.base(), &tokens)};

    // Uses the same address and token store as the model, so the page's own requests meet the
    // answers scripted on `service`.
    API api() { return net.api(service.base(), &tokens); }

    // All three lists are scripted before the load asks for them. Calling it again replaces the
    // answers and reloads the same model, which is how a case changes an open page. `world` must
    // name at least one computer, because first() needs a list that is not empty.
    KnownMachine load(const QByteArray& world, const QByteArray& tokenList = "{}") {
        service.on("GET", QStringLiteral("/api/world/machines"), FakeService::Response::json(world));
        service.on("GET", QStringLiteral("/api/world/home-base/machines"), FakeService::Response::json(tokenList));
        service.on("GET", QStringLiteral("/api/world/sessions"), FakeService::Response::json("{}"));
        (void)await(model.load());
        return model.machines().first();
    }
};

// isVisibleTo(root) asks whether a text would show if the root did, so this also works for pages
// that are not on screen. Texts the page keeps but hides are left out.
QList<QLText*> visibleTexts(QWidget* root, const QString& objectName) {
    QList<QLText*> shown;
    for (QLText* text : root->findChildren<QLText*>(objectName))
        if (text->isVisibleTo(root)) shown.append(text);
    return shown;
}

// Whether any text the page shows says `words`.
bool pageSays(QWidget* page, const QString& words) {
    // The whole text has to match; a longer sentence that merely contains the words does not
    // count.
    for (QLText* text : page->findChildren<QLText*>())
        if (text->isVisibleTo(page) && text->text() == words) return true;
    return false;
}

// The colour painted at the middle of a widget.
QColor middleColour(QWidget* widget) {
    // The middle is taken from the picture's own size, since on a scaled screen it has more pixels
    // than the widget has units. grab() also renders a widget that is not on screen.
    const QImage picture = widget->grab().toImage();
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

// Each channel may differ by up to 11, which leaves room for blending: 200 against 211 passes, 200
// against 212 does not. Alpha is not compared.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
}

}

// Qt Test runs each private slot as a case, and a slot ending in _data fills the table for its
// namesake. Q_OBJECT in a .cpp needs the .moc include at the end.
class TestMachinePageLooks final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each tool row: the maker's logo, a dot in the state's colour beside a word in the text colours,
    // and up to three models with their efforts, the default one semibold in the primary colour.
    void toolRows() {
        LooksFixture f;
        // One tool for each state: signed in, signed out, and one that says nothing about signing
        // in. The first has four models, one more than the row shows, and only "opus" brings a
        // name and efforts.
        const KnownMachine pc = f.load(R"({"machines":[{"name":"PC","online":true,"engines":[
            {"provider":"claude-code","signedIn":true,"version":"2.1","models":[
                {"id":"opus","name":"Opus","efforts":["low","medium","xhigh"],"defaultEffort":"medium"},
                {"id":"sonnet"},{"id":"haiku"},{"id":"fourth"}]},
            {"provider":"codex-cli","signedIn":false},
            {"provider":"odd-tool"}]}]})");
        MachineSettingsView page(pc, f.model, true, f.api());
        // The page gets a size but is not shown, so the checks below rely on grab() and
        // isVisibleTo().
        page.resize(480, 900);

        const QList<LogoView*> logos = page.findChildren<LogoView*>();
        QCOMPARE(logos.size(), 3);
        for (const LogoView* logo : logos) QCOMPARE(logo->sizeHint(), QSize(22, 22));

        const QList<QWidget*> dots = page.findChildren<QWidget*>("machinePage.engineDot");
        QCOMPARE(dots.size(), 3);
        // The dots come in the order of the tools in the list. The third is only held to be
        // neither of the two state colours.
        QVERIFY(near(middleColour(dots.at(0)), Color::positive()));
        QVERIFY(near(middleColour(dots.at(1)), Color::caution()));
        QVERIFY(!near(middleColour(dots.at(2)), Color::positive()) && !near(middleColour(dots.at(2)), Color::caution()));

        // The version in monospaced digits; a sign-in command in the callout size of the monospaced face.
        QCOMPARE(page.findChild<QLText*>("machinePage.engineVersion")->textFont(), QLFont::monospacedDigits(QLFont::caption()));
        for (const QLabel* command : page.findChildren<QLabel*>("machinePage.signInCommand")) {
            QCOMPARE(command->font().pixelSize(), QLFont::callout().pixelSize());
            // QFontInfo describes the font really in use, not the one asked for, so a fallback to
            // a proportional face would be noticed.
            QVERIFY(QFontInfo(command->font()).fixedPitch());
        }

        const QList<QLText*> states = page.findChildren<QLText*>("machinePage.engineState");
        QCOMPARE(states.size(), 3);
        QCOMPARE(states.at(0)->color(), QLText::toneColor(QLText::Tone::primary));  // not green
        QCOMPARE(states.at(1)->color(), QLText::toneColor(QLText::Tone::primary));  // not orange
        QCOMPARE(states.at(2)->color(), QLText::toneColor(QLText::Tone::secondary));  // missing

        QStringList models;
        for (const QLText* model : visibleTexts(&page, "machinePage.model")) models.append(model->text());
        // "Opus" is the model's name; the next two have none and show their id. "fourth" falls to
        // the limit of three.
        QCOMPARE(models, (QStringList{"Opus", "sonnet", "haiku"}));

        const QList<QLText*> efforts = visibleTexts(&page, "machinePage.effort");
        QStringList labels;
        for (const QLText* effort : efforts) labels.append(effort->text());
        // The service's words become labels, so "xhigh" reads "Extra high". Only one model lists
        // efforts, hence three labels in all.
        QCOMPARE(labels, (QStringList{"Low", "Medium", "Extra high"}));
        for (const QLText* effort : efforts) {
            // The list's defaultEffort is "medium", so exactly one of the three labels takes the
            // semibold, primary branch.
            const bool isDefault = effort->text() == QStringLiteral("Medium");
            QCOMPARE(effort->textFont().weight(), isDefault ? QFont::DemiBold : QFont::Normal);
            QCOMPARE(effort->color(), QLText::toneColor(isDefault ? QLText::Tone::primary : QLText::Tone::secondary));
        }

        // A reload that drops the default effort redraws the same rows in place.
        (void)f.load(R"({"machines":[{"name":"PC","online":true,"engines":[
            {"provider":"claude-code","signedIn":true,"models":[{"id":"opus","name":"Opus","efforts":["low"]}]}]}]})");
        // Only "low" is left and no default is named, so the one effort has normal weight. The
        // logo count takes in hidden widgets too, so the rows of the two tools that went must have
        // left the page, not just be hidden.
        const QList<QLText*> after = visibleTexts(&page, "machinePage.effort");
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.first()->textFont().weight(), QFont::Normal);
        QCOMPARE(page.findChildren<LogoView*>().size(), 1);
    }

    // The status in the colours the computers list gives it.
    void statusColours_data() {
        // The values streamed into each row must follow the order and types of these columns. The
        // rows show what decides: busy wins over plain online, and an online computer splits on
        // hasOwnAI, where false changes both the words and the colour.
        QTest::addColumn<QByteArray>("world");
        QTest::addColumn<bool>("hasOwnAI");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("working") << QByteArray(R"({"machines":[{"name":"PC","online":true,"busy":true}]})") << true << "Working"
                                 << Color::ink();
        QTest::newRow("online without AI") << QByteArray(R"({"machines":[{"name":"PC","online":true}]})") << false
                                           << "Online. Add your AI to run jobs." << Color::caution();
        QTest::newRow("online") << QByteArray(R"({"machines":[{"name":"PC","online":true}]})") << true << "Online" << Color::positive();
        QTest::newRow("offline") << QByteArray(R"({"machines":[{"name":"PC","online":false}]})") << true << "Offline"
                                 << Color::inkSecondary();
    }
    void statusColours() {
        QFETCH(QByteArray, world);
        QFETCH(bool, hasOwnAI);
        QFETCH(QString, words);
        QFETCH(QColor, colour);
        LooksFixture f;
        MachineSettingsView page(f.load(world), f.model, hasOwnAI, f.api());
        auto* status = page.findChild<QLText*>("machinePage.status");
        QCOMPARE(status->text(), words);
        QCOMPARE(status->color(), colour);
    }

    // "Use as default" with its star, "Send a job" with its paper plane and, while a job is sent, a
    // busy indicator beside it.
    void actionButtons() {
        LooksFixture f;
        MachineSettingsView page(f.load(R"({"machines":[{"name":"PC","online":true}]})"), f.model, true, f.api());
        // This case uses isVisible(), which is true only once the window itself is shown.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const auto* star = page.findChild<QLGlyph*>("machinePage.useDefault.symbol");
        QVERIFY(star && star->isVisible());
        QCOMPARE(star->name().toString(), QStringLiteral("star"));
        const auto* plane = page.findChild<QLGlyph*>("machinePage.sendJob.symbol");
        QVERIFY(plane && plane->isVisible());
        QCOMPARE(plane->name().toString(), QStringLiteral("paperplane"));
        auto* spinner = page.findChild<QLSpinner*>("machinePage.sendJob.spinner");
        QVERIFY(spinner && !spinner->isVisible());

        // The held answer keeps the request open until release(), so the busy state can be looked
        // at without racing the reply.
        const auto sending = FakeService::hold();
        f.service.on("POST", "/api/world/machines/jobs", FakeService::Response::json(R"({"job":{"machine":"PC"}})").held(sending));
        QSignalSpy changed(&page, &MachineSettingsView::stateChanged);
        QAbstractButton* send = page.findChild<QAbstractButton*>("machinePage.sendJob");
        send->click();
        // One waiting request means the job has reached the service; from here until the release
        // both buttons must be disabled.
        QTRY_COMPARE(sending->waiting(), 1);
        QVERIFY(spinner->isVisible());
        QVERIFY(!send->isEnabled());
        QVERIFY(!page.findChild<QAbstractButton*>("machinePage.useDefault")->isEnabled());
        // The press itself may already have signalled a change, so the count is taken while the
        // answer is still held. Only a signal after the release shows that the answer has landed.
        const int before = int(changed.count());
        sending->release();
        QTRY_VERIFY(changed.count() > before);
        QVERIFY(!spinner->isVisible());
        QVERIFY(send->isEnabled());
    }

    // A live switch of the appearance sets the page's colours again: the buttons' ink and an offline
    // computer's secondary status words take the dark appearance's values, and back.
    void coloursFollowTheAppearance() {
        LooksFixture f;
        MachineSettingsView page(f.load(R"({"machines":[{"name":"PC","online":false}]})"), f.model, true, f.api());
        QLText* useDefault = nullptr;
        for (QLText* text : page.findChildren<QLText*>())
            if (text->text() == QStringLiteral("Use as default")) useDefault = text;
        auto* status = page.findChild<QLText*>(QStringLiteral("machinePage.status"));
        QVERIFY(useDefault && status);
        // The case counts on starting in the light appearance, where the ink is black.
        QCOMPARE(useDefault->color(), QColor(Qt::black));
        const QColor lightStatus = status->color();
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        // The new colours may arrive through the event loop, so the ink is polled for. Once it is
        // white the status is compared without waiting, so both must be recoloured together.
        switchDesktopTo(settings, true);
        QTRY_COMPARE(useDefault->color(), QColor(Qt::white));
        QCOMPARE(status->color(), Color::inkSecondary());
        // Shows that the palette itself moved; the comparison above would also hold if neither
        // colour had changed.
        QVERIFY(status->color() != lightStatus);
        switchDesktopTo(settings, false);
        QTRY_COMPARE(useDefault->color(), QColor(Qt::black));
        QCOMPARE(status->color(), lightStatus);
    }

    // A failure shows in the first job's footer, in orange, whichever action failed; with that section
    // hidden (an offline computer) it shows nowhere.
    void failuresShowInTheFirstJobFooterOnly() {
        // Both halves answer 500 with an empty object, so the page has no words from the service
        // and uses this general sentence.
        const QString failed = QStringLiteral("The server could not do that right now. Try again.");
        {
            LooksFixture f;
            MachineSettingsView page(f.load(R"({"machines":[{"name":"PC","online":true}]})"), f.model, true, f.api());
            f.service.on("PUT", "/api/world/machines/PC", FakeService::Response::json("{}", 500));
            QSignalSpy changed(&page, &MachineSettingsView::stateChanged);
            page.makeDefault();
            QVERIFY(changed.wait(QLTest::waitMs));
            // Gathers each match instead of stopping at the first, so a failure told in two places
            // gives a size of 2 and is caught.
            const QList<QLText*> saying = [&] {
                QList<QLText*> found;
                for (QLText* text : page.findChildren<QLText*>())
                    if (text->isVisibleTo(&page) && text->text() == failed) found.append(text);
                return found;
            }();
            QCOMPARE(saying.size(), 1);
            QCOMPARE(saying.first()->objectName(), QStringLiteral("machinePage.jobNote"));
            QCOMPARE(saying.first()->color(), Color::caution());
            // It is the section's footer, under the button's row: no row of its own, no divider above.
            QWidget* section = saying.first();
            while (section && section->objectName() != QLatin1String("formSection")) section = section->parentWidget();
            // The climb ends at the nearest enclosing section, or at null if there is none. The
            // next loop needs a section that was found, and this check leaves the case otherwise.
            QVERIFY(section && section->findChildren<QLRowDivider*>().isEmpty());
            for (QWidget* up = saying.first(); up != section; up = up->parentWidget()) QVERIFY(up->objectName() != QLatin1String("formRow"));
        }
        {
            LooksFixture f;
            // The token gives removal something to revoke; the offline state hides the section
            // that would tell of the failure.
            MachineSettingsView page(f.load(R"({"machines":[{"name":"PC","online":false}]})", R"({"machines":[{"id":"tok-1","machine":"PC"}]})"),
                                     f.model, true, f.api());
            f.service.on("POST", "/api/world/home-base/machines/tok-1/revoke", FakeService::Response::json("{}", 500));
            QSignalSpy changed(&page, &MachineSettingsView::stateChanged);
            page.removeComputer();
            QVERIFY(changed.wait(QLTest::waitMs));
            // The page still keeps the problem although no text shows it, and a failed revoke does
            // not count as removed.
            QCOMPARE(page.problem(), failed);
            QVERIFY(!pageSays(&page, failed));
            QVERIFY(!page.removed());
        }
    }
};

QL_TEST(TestMachinePageLooks)
#include "tst_MachinePageLooks.moc"
