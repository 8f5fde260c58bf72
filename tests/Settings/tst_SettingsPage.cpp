// The settings page and its own pages over a signed-in account and the fake service: the rows and
// their gate, what each row opens, the name page's saving, the main bot picker, the tips' switch and
// reset, the support details and mail link; the avatar's photo chain and the photo upload.

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ColorHelpers.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/YourNameStore.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Settings/MainBotPicker.h"
#include "Quorlith/Settings/ProfilePhotoRow.h"
#include "Quorlith/Settings/SettingsView.h"
#include "Quorlith/Settings/SupportContact.h"
#include "Quorlith/Settings/TipsSettingsRows.h"
#include "Quorlith/Settings/YourNamePage.h"
#include "Quorlith/Shell/Routes/AreaRoutes.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Approvals/ApprovalDevice.h"
#include "Quorlith/Views/QLTips.h"
#include "Quorlith/Views/UsageMeter.h"
#include "Quorlith/Views/UsageRow.h"
#include "Quorlith/Views/UserAvatar.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/RouteRecorder.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <QVariantAnimation>
#include <QUrlQuery>

#include <sys/stat.h>

namespace {

using Response = FakeService::Response;
const QString GET = QStringLiteral("GET");
const QString PUT = QStringLiteral("PUT");
const QString POST = QStringLiteral("POST");
const QString namePath = QStringLiteral("/api/world/account/name");
// The list of people, which an avatar turns to when the person's own photo path gives no picture.
// Tests count the reads of it to tell whether an avatar got that far, and whether several avatars
// shared one read.
const QString profiles = QStringLiteral("/api/world/office/profiles");

// Stubs, recorded requests and counts are looked up by path, so the address goes through the same
// segment encoding as the API helper offers; a hand-written path could miss the request that is
// really sent.
QString photoPath(const QString& email) {
    return QStringLiteral("/api/world/office/people/") + API::encodePathSegment(email) + QStringLiteral("/photo");
}

// A picture of one colour, encoded in memory. Tests give different pictures different sizes and
// later read the size of the loaded image to tell which one arrived, for example 8 by 8 before a
// change and 4 by 4 after it.
QByteArray png(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Response picture(const QByteArray& bytes) { return Response{200, bytes, "image/png"}; }

// The least an agent needs in these tests: an id, a name and a status. No role is set, so the test
// that looks at a face key taken from the role builds its agent from JSON instead.
Agent bot(const QString& id, const QString& name) {
    Agent agent;
    agent.id = id;
    agent.name = name;
    agent.status = QStringLiteral("on");
    return agent;
}

// Call this after signIn, since the account is dereferenced here. The result points into the
// world's tokens and notices, so the world has to outlive what is built from it. The shared reader
// of the people list is not set; tests that want one assign it to the profiles member before
// making avatars.
UserAvatarNeeds avatarNeeds(AppWorld& world) {
    AppContext& context = world.context();
    return UserAvatarNeeds{world.account()->api(), &context.tokens(), &context.notices(), context.session().email()};
}

}  // namespace

// Lets the facts travel as a column of a data-driven test, through addColumn and QFETCH. The macro
// specialises a Qt template, so it has to stand at global scope, outside the anonymous namespace
// above.
Q_DECLARE_METATYPE(SupportContact::Facts)

// Pure rules: initials, usage numbers, the support details and link, the photo's square and ladder.
class TestSettingsRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first letters of the first two words count, and a hyphen parts words as a space does:
    // "Jean-Luc Picard" gives JL, not JP. The same address gives different letters by its place:
    // as a name, "jo.smith" is two words and gives JS; as the e-mail behind an empty name it gives
    // its first two letters, JO.
    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "Ada Lovelace" << "ada@example.com" << "AL";
        QTest::newRow("one word") << "ada" << "x@example.com" << "A";
        QTest::newRow("hyphenated") << "Jean-Luc Picard" << "" << "JL";
        QTest::newRow("accented letters stay") << QStringLiteral("Élise Marin") << "" << QStringLiteral("ÉM");
        QTest::newRow("a name that is an address") << "jo.smith@example.com" << "" << "JS";
        QTest::newRow("no name: the address") << "" << "jo.smith@example.com" << "JO";
        QTest::newRow("nothing") << "" << "" << "?";
        QTest::newRow("symbols only: the address") << "!!" << "q@example.com" << "Q";
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, initials);
        QCOMPARE(UserAvatar::initials(name, email), initials);
    }

    // Blank text and an address do not count as a display name, while spaces around a real name do
    // no harm. The distinction matters beyond the initials: the people list is stricter about a
    // picture's source when the avatar has a display name.
    void displayName() {
        QVERIFY(UserAvatar::hasDisplayName(QStringLiteral(" Ada ")));
        QVERIFY(!UserAvatar::hasDisplayName(QStringLiteral(" \t ")));
        QVERIFY(!UserAvatar::hasDisplayName(QStringLiteral("ada@example.com")));
    }

    // The text on the fill is white, so a light colour is darkened in steps until it can carry it.
    // The expected values fit a factor of 0.96 a step: white takes 19 steps, 255 × 0.96^19 =
    // 117.4, which is 0x75; the blue part 0xD9 takes 2, 217 × 0.9216 = 200, which is 0xC8.
    void readableFills_data() {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("fill");
        QTest::newRow("black") << "#000000" << "#000000";
        QTest::newRow("empty") << "" << "#000000";
        QTest::newRow("not hex") << "#12G456" << "#000000";
        QTest::newRow("white, 19 steps") << "#FFFFFF" << "#757575";
        QTest::newRow("the main bot's blue, 2 steps") << "#4F7FD9" << "#4975C8";
        QTest::newRow("spaces and tabs around, no hash") << " \t4F7FD9\t " << "#4975C8";
        // Trimming covers spaces and tabs but not line breaks, so the newline stays in the text,
        // the text is no number, and the result is the same black as for any other unreadable
        // value in this table.
        QTest::newRow("a line break reads as black") << "#4F7FD9\n" << "#000000";
        QTest::newRow("two hashes read as black") << "##4F7FD9" << "#000000";
        // There is no doubling of digits as in CSS. FFF is read as the number 0x000FFF: red 0x00,
        // green 0x0F, blue 0xFF, which is dark enough to be kept as it is.
        QTest::newRow("short form is a plain number") << "#FFF" << "#000FFF";
        // The leading 11 is dropped and AABBCC is then darkened like any other colour. Eleven
        // steps of 0.96 take 170 to 108.5, 187 to 119.4 and 204 to 130.2, which round to 6D, 77
        // and 82.
        QTest::newRow("eight digits: the last six") << "#11AABBCC" << "#6D7782";
        QTest::newRow("readable stays, in capitals") << "#6b6b73" << "#6B6B73";
    }
    // The text colour is compared with white for all rows, so it is the fill that gives way to
    // reach enough contrast, not the text.
    void readableFills() {
        QFETCH(QString, hex);
        QFETCH(QString, fill);
        const auto [made, text] = ColorHelpers::readableFill(hex);
        QCOMPARE(made, fill);
        QCOMPARE(text, QStringLiteral("#FFFFFF"));
    }

    // The components are fractions from 0 to 1, so they are scaled by 255 and rounded before
    // comparing: AA is 170, BB is 187, CC is 204. A sign, or a number of more than 32 bits such as
    // 1FFFFFFFF, gives the default value instead of a wrapped colour.
    void rgbComponents() {
        const ColorHelpers::RGB eight = ColorHelpers::rgbComponents(QStringLiteral("#11AABBCC"));
        QCOMPARE(qRound(eight.red * 255), 170);
        QCOMPARE(qRound(eight.green * 255), 187);
        QCOMPARE(qRound(eight.blue * 255), 204);
        QCOMPARE(ColorHelpers::rgbComponents(QStringLiteral("-1")), ColorHelpers::RGB{});
        QCOMPARE(ColorHelpers::rgbComponents(QStringLiteral("1FFFFFFFF")), ColorHelpers::RGB{});
        QCOMPARE(ColorHelpers::promptGray(true), QColor(QStringLiteral("#9A9AA0")));
        QCOMPARE(ColorHelpers::promptGray(false), QColor(QStringLiteral("#6C6C70")));
    }

    // At most one decimal is shown, and none when it would be zero: 3.0 gives "3", and 0.04 rounds
    // to 0.0 and gives "0". The separators for thousands and decimals come from the locale and
    // trade places between the English and German rows.
    void usageNumbers_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << "en_US" << 3.0 << "3";
        QTest::newRow("thousands en") << "en_US" << 1234.0 << "1,234";
        QTest::newRow("thousands de") << "de_DE" << 1234.0 << "1.234";
        QTest::newRow("half") << "en_US" << 2.5 << "2.5";
        QTest::newRow("half de") << "de_DE" << 2.5 << "2,5";
        QTest::newRow("negative half") << "en_US" << -0.5 << "-0.5";
        QTest::newRow("rounds to zero") << "en_US" << 0.04 << "0";
    }
    // The locale is passed in, so the outcome does not hang on the settings of the machine that
    // runs the test.
    void usageNumbers() {
        QFETCH(QString, locale);
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(formatUsageNumber(amount, QLocale(locale)), text);
    }

    // Two borders are kept apart here. Red begins strictly above 0.9, and the spoken limit begins
    // at 1.0, so 0.99 is red but still speaks the plain text. Widths are share times 200, raised
    // to 8 for a small share: 0.01 would be 2 wide and is drawn 8 wide, while a share of exactly 0
    // stays at 0.
    void meterThresholds_data() {
        QTest::addColumn<double>("share");  // below 0: none
        QTest::addColumn<bool>("bar");
        QTest::addColumn<bool>("red");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<double>("fill");  // on a 200 wide bar, grown
        QTest::newRow("no share") << -1.0 << false << false << "Tasks, 12" << 0.0;
        QTest::newRow("nothing used") << 0.0 << true << false << "Tasks, 12" << 0.0;
        QTest::newRow("a sliver is a stub") << 0.01 << true << false << "Tasks, 12" << 8.0;
        QTest::newRow("nine tenths is not red") << 0.9 << true << false << "Tasks, 12" << 180.0;
        QTest::newRow("above nine tenths") << 0.91 << true << true << "Tasks, 12" << 182.0;
        QTest::newRow("just below the limit") << 0.99 << true << true << "Tasks, 12" << 198.0;
        QTest::newRow("at the limit") << 1.0 << true << true << "Tasks, 12, limit reached" << 200.0;
    }
    // The row's own spoken text is "Tasks, 12" for all shares, so the ", limit reached" expected
    // at 1.0 has to be added by the meter. A negative share in the table becomes an empty optional
    // in the row, but goes to fillWidth as it is and has to give 0 there.
    void meterThresholds() {
        QFETCH(double, share);
        QFETCH(bool, bar);
        QFETCH(bool, red);
        QFETCH(QString, spoken);
        QFETCH(double, fill);
        const UsageRow row{QStringLiteral("tasks"), QStringLiteral("Tasks"), QStringLiteral("12"),
                           share < 0 ? std::nullopt : std::optional<double>(share), std::nullopt, QStringLiteral("Tasks, 12")};
        UsageMeter meter(row, 0);
        QCOMPARE(meter.objectName(), QStringLiteral("usage.tasks"));
        QCOMPARE(meter.accessibleName(), spoken);
        // One element to assistive technology: its label, amount and bar are not read on their own.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&meter);
        QVERIFY(element);
        QCOMPARE(element->text(QAccessible::Name), spoken);
        QCOMPARE(element->childCount(), 0);
        // The meter is not shown in this test, so isVisible would be false for its bar in any
        // case. isHidden tells whether the bar itself was hidden, which is the choice under test.
        QCOMPARE(!meter.bar()->isHidden(), bar);
        QCOMPARE(meter.valueText()->color() == Color::red(), red);
        QCOMPARE(UsageMeter::fillWidth(share, 200, 1), fill);
        // Before the grow a used share shows its stub.
        QCOMPARE(UsageMeter::fillWidth(share, 200, 0), share > 0 ? 8.0 : 0.0);
    }

    // The amount keeps to the trailing edge; squeezed, the label gives way before the gap does: the
    // line's 8 on each side of a flexible space of at least 8.
    void meterLineKeepsItsGap() {
        // The label is far longer than the amount, so the two widths cover both cases: at 600
        // there is room for both texts, at 140 there is not and the label has to shrink.
        UsageMeter meter(UsageRow{QStringLiteral("runs"), QStringLiteral("Runs of every bot in this workspace"), QStringLiteral("1,234 of 5,000"),
                                  0.2, std::nullopt, QStringLiteral("Runs")},
                         0);
        QLText* label = nullptr;
        // The label is found by its text because the amount is a QLText as well; taking the first
        // child of that type could pick the wrong one.
        for (QLText* text : meter.findChildren<QLText*>())
            if (text->text() == meter.row().label) label = text;
        QVERIFY(label);
        for (const int width : {600, 140}) {
            meter.resize(width, 40);
            meter.show();
            QVERIFY(QTest::qWaitForWindowExposed(&meter));
            QCOMPARE(meter.valueText()->geometry().right(), meter.rect().right());
            QCOMPARE(meter.valueText()->y(), label->y());
            // The 24 is 8 before the space, at least 8 of space and 8 after it. QRect::right() is
            // the last column inside the rectangle, x + width - 1, so 1 is added to get the first
            // free column before measuring the gap.
            QVERIFY2(meter.valueText()->x() - (label->geometry().right() + 1) >= 24, qPrintable(QString::number(width)));
        }
    }

    // The delay is 0.12 s for the first meter and 0.07 s more for each one below it: index 4 waits
    // 0.12 + 4 × 0.07 = 0.40 s. The comparison is fuzzy because such sums are not exact in binary.
    void meterStagger() {
        const QList<double> delays{0.12, 0.19, 0.26, 0.33, 0.40};
        for (int index = 0; index < delays.size(); ++index) QVERIFY(qFuzzyCompare(UsageMeter::growDelay(index), delays.at(index)));
        UsageMeter meter(UsageRow{QStringLiteral("runs"), QStringLiteral("Runs"), QStringLiteral("5"), 0.5, std::nullopt, QStringLiteral("Runs, 5")}, 0);
        meter.resize(200, 40);
        meter.show();
        // The grown state is set as soon as the meter is shown, while the drawn width still
        // follows by animation. That is why the width below is waited for and this flag is not.
        QVERIFY(meter.grown());
        // The bar grows to its share and does not grow again.
        QTRY_COMPARE(meter.shownFill(), meter.bar()->width() * 0.5);
        meter.hide();
        meter.show();
        // Compared at once, without waiting: if showing the meter again restarted the growth, the
        // width here would be back at its stub of 8.
        QCOMPARE(meter.shownFill(), meter.bar()->width() * 0.5);
    }

    // The desktop's reduce-motion setting stands the bar full at once; the launch's own rule alone
    // eases it in over 0.18 s with no delay.
    void meterGrowsUnderReducedMotion_data() {
        QTest::addColumn<bool>("system");
        QTest::newRow("desktop setting") << true;
        QTest::newRow("launch rule only") << false;
    }
    // The two sources of reduced motion lead to different results, so each row of the table sets
    // just one of them. The meter is made with index 3, which would normally wait 0.33 s before
    // growing, so that skipping the delay means something here.
    void meterGrowsUnderReducedMotion() {
        QFETCH(bool, system);
        AppWorld world;
        if (system) world.kit().desktop().setReduceMotionOverride(true);
        else qApp->setProperty(DesktopSettings::launchReduceMotionProperty, true);
        UsageMeter meter(UsageRow{QStringLiteral("runs"), QStringLiteral("Runs"), QStringLiteral("5"), 0.5, std::nullopt, QStringLiteral("Runs, 5")}, 3);
        meter.resize(200, 40);
        meter.show();
        QVERIFY(meter.grown());
        if (system) {
            QCOMPARE(meter.shownFill(), meter.bar()->width() * 0.5);
            QVERIFY(!meter.findChild<QVariantAnimation*>());
        } else {
            // The eased start is the stub, 8 wide, not an empty bar; from there the animation
            // takes the bar to half its width. In the other branch the final width stands already
            // and no animation object exists.
            QCOMPARE(meter.shownFill(), 8.0);
            auto* animation = meter.findChild<QVariantAnimation*>();
            QVERIFY(animation);
            QCOMPARE(animation->duration(), 180);
            QTRY_COMPARE(meter.shownFill(), meter.bar()->width() * 0.5);
        }
        // The launch property is set on the application object, which outlives this test. Left on,
        // it would change how meters made by later tests grow, so both settings are put back.
        world.kit().desktop().setReduceMotionOverride(std::nullopt);
        qApp->setProperty(DesktopSettings::launchReduceMotionProperty, false);
    }

    // A changed amount on screen rolls its digits into place through the kit, counting up, on the
    // meter's curve (cross-fading in place under Reduce Motion); off screen it changes at once.
    void meterRollsItsAmount_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }
    // The new text is in place as soon as setRow returns, on screen or off; the roll is only how
    // the change is drawn. So the text is compared straight away, and the kind of change is read
    // from the transition kit's record of its last run on that label.
    void meterRollsItsAmount() {
        QFETCH(bool, reduced);
        AppWorld world;
        world.kit().desktop().setReduceMotionOverride(reduced);
        // These rows have no share, so no bar takes part and the amount is the one thing that
        // differs between them.
        const auto row = [](const char* value) {
            return UsageRow{QStringLiteral("runs"), QStringLiteral("Runs"), QString::fromLatin1(value), std::nullopt, std::nullopt, {}};
        };
        UsageMeter meter(row("10"), 0);
        meter.setRow(row("90"));
        QCOMPARE(meter.valueText()->text(), QStringLiteral("90"));
        // Off screen, both outcomes are accepted: no transition was recorded at all, or one was
        // recorded that finished at once. What must not happen is a roll nobody sees.
        QVERIFY(!QLTransition::lastRun(meter.valueText()) || QLTransition::lastRun(meter.valueText())->atOnce);
        meter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&meter));
        meter.setRow(row("120"));
        QCOMPARE(meter.valueText()->text(), QStringLiteral("120"));
        const std::optional<QLTransition::Run> run = QLTransition::lastRun(meter.valueText());
        QVERIFY(run && run->transition == QLTransition::Transition::roll && !run->atOnce);
        // Under reduced motion the change is timed, 180 ms; otherwise it is a spring with a
        // response of 0.35, for which a fixed duration would say nothing. Hence the two branches
        // look at different fields.
        if (reduced) QCOMPARE(run->animation.durationMs, 180);
        else QVERIFY(run->animation.isSpring && run->animation.response == 0.35);
        QCOMPARE(meter.row().value, QStringLiteral("120"));
        world.kit().desktop().setReduceMotionOverride(false);
    }

    // A missing value and an empty one are different. Without a version or build a question mark
    // stands in its place, and without a workspace the line says "not set".
    void supportDetails_data() {
        QTest::addColumn<SupportContact::Facts>("facts");
        QTest::addColumn<QString>("text");
        const QString os = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        QTest::newRow("everything") << SupportContact::Facts{QStringLiteral("0.1"), QStringLiteral("7"), os, QStringLiteral("biz_1")}
                                    << "App: quorlith 0.1 (7)\nDevice: Linux, Debian GNU/Linux 12 (bookworm)\nWorkspace: biz_1";
        QTest::newRow("missing version and build")
            << SupportContact::Facts{std::nullopt, std::nullopt, os, QStringLiteral("biz_1")}
            << "App: quorlith ? (?)\nDevice: Linux, Debian GNU/Linux 12 (bookworm)\nWorkspace: biz_1";
        QTest::newRow("no workspace chosen") << SupportContact::Facts{QStringLiteral("0.1"), QStringLiteral("7"), os, std::nullopt}
                                             << "App: quorlith 0.1 (7)\nDevice: Linux, Debian GNU/Linux 12 (bookworm)\nWorkspace: not set";
        // The optional holds a value here, an empty string, so the line ends after "Workspace: ".
        // Testing the string for emptiness instead of the optional for a value would wrongly turn
        // this into "not set".
        QTest::newRow("an empty workspace") << SupportContact::Facts{QStringLiteral("0.1"), QStringLiteral("7"), os, QString()}
                                            << "App: quorlith 0.1 (7)\nDevice: Linux, Debian GNU/Linux 12 (bookworm)\nWorkspace: ";
    }
    // The same details go out in two forms. The copied text puts the address and a blank line
    // before them; the mail link carries the address as its path and starts the body with three
    // line breaks, so that empty lines stand above the details. The query is decoded in full
    // before comparing, as line breaks and spaces travel percent-encoded.
    void supportDetails() {
        QFETCH(SupportContact::Facts, facts);
        QFETCH(QString, text);
        QCOMPARE(SupportContact::detailsText(facts), text);
        QCOMPARE(SupportContact::copyText(facts), SupportContact::address() + QStringLiteral("\n\n") + text);
        const QUrl mail = SupportContact::mailUrl(facts);
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(), SupportContact::address());
        const QUrlQuery query(mail);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("quorlith help"));
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), QStringLiteral("\n\n\n") + text);
    }

    // A workspace id with "&" or "#" stays inside the body.
    void mailLinkKeepsTheBodyWhole() {
        // Unescaped, "&cc=x" would be read as a third query item and "#y" as the link's fragment,
        // cutting the body short at "Workspace: a". The count of exactly two items, subject and
        // body, shows that neither happened.
        const SupportContact::Facts facts{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("Linux"), QStringLiteral("a&cc=x#y")};
        const QUrlQuery query(SupportContact::mailUrl(facts));
        QCOMPARE(query.queryItems().size(), 2);
        QVERIFY(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).endsWith(QStringLiteral("Workspace: a&cc=x#y")));
    }

    // The answer is the raw output of the lookup, line break included. Having some output is not
    // enough: it has to name a desktop entry, so "no default" counts as no handler just as an
    // empty answer does.
    void mailHandler_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("handler");
        QTest::newRow("a mail app") << "thunderbird.desktop\n" << true;
        QTest::newRow("none") << "" << false;
        QTest::newRow("not a desktop entry") << "no default\n" << false;
    }
    void mailHandler() {
        QFETCH(QString, answer);
        QFETCH(bool, handler);
        QCOMPARE(SupportContact::namesMailHandler(answer), handler);
    }

    // The desktop is asked without holding the window: the answer comes later, once, and a lookup
    // that hangs is cut off at its limit; a lookup for a page that went is never answered.
    void mailHandlerLookupWaitsForNothing_data() {
        // Each script plays the lookup program, run through /bin/sh. Output and exit status both
        // count: the third one prints a valid entry but ends with status 3, and the answer is
        // still no.
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("handler");
        QTest::newRow("a mail app") << "echo thunderbird.desktop" << true;
        QTest::newRow("none") << "exit 0" << false;
        QTest::newRow("a failing lookup") << "echo thunderbird.desktop; exit 3" << false;
        // exec replaces the shell with sleep, so the process that gets killed at the limit is the
        // sleeping one itself. Without it, killing the shell could leave a sleep running for half
        // a minute.
        QTest::newRow("a lookup that hangs") << "exec sleep 30" << false;
    }
    void mailHandlerLookupWaitsForNothing() {
        QFETCH(QString, script);
        QFETCH(bool, handler);
        // The page is the parent of the lookup's process, which ties the lookup to the page's life
        // and lets the test watch for its end among the page's children.
        QObject page;
        QList<bool> answers;
        QElapsedTimer took;
        took.start();
        SupportContact::askMailHandler(&page, [&answers](bool found) { answers << found; },
                                       {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, 300});
        // No answer may come from within the call itself, not even for a script that ends at once.
        // Callers can therefore finish their own setup before the callback runs.
        QVERIFY(answers.isEmpty());
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers.first(), handler);
        // Five seconds lie well above the short limit given to the lookup and well below the 30
        // seconds of the hanging script, so this fails if the lookup is waited out instead of cut
        // off.
        QVERIFY(took.elapsed() < 5000);
        // Once the lookup has ended (a hanging one killed), no second answer followed.
        QTRY_VERIFY(page.findChildren<QProcess*>().isEmpty());
        QCOMPARE(answers.size(), 1);
    }

    // A program that cannot be started is a case of its own: QProcess reports an error then and
    // does not emit finished, so code that listens for the end alone would leave the caller
    // without an answer.
    void mailHandlerLookupWithoutAProgram() {
        QObject page;
        QList<bool> answers;
        SupportContact::askMailHandler(&page, [&answers](bool found) { answers << found; }, {QStringLiteral("/nonexistent/xdg-mime"), {}, 300});
        QTRY_COMPARE(answers, QList<bool>{false});
        QTRY_VERIFY(page.findChildren<QProcess*>().isEmpty());
        // Compared again after the process object has gone, since a failed start could be reported
        // once as an error and a second time by the limit running out.
        QCOMPARE(answers, QList<bool>{false});
    }

    // The counter rises with every call of the text builder, so the clipboard shows how often it
    // ran: "copy 2" after two clicks means one build per click and none ahead of time. The builder
    // holds a reference to the counter and the sheet a pointer to the haptics, so both are
    // declared before the sheet.
    void fallbackSheetCopies() {
        int built = 0;
        Haptics haptics;
        SupportFallbackSheet sheet([&built] { return QStringLiteral("copy %1").arg(++built); }, nullptr, &haptics);
        QCOMPARE(sheet.height(), SupportFallbackSheet::fixedHeight);
        QCOMPARE(sheet.copyButton()->text(), QStringLiteral("Copy address and details"));
        sheet.copyButton()->click();
        sheet.copyButton()->click();
        QCOMPARE(sheet.copied(), 2);
        QCOMPARE(sheet.copyButton()->text(), QStringLiteral("Copied"));
        QCOMPARE(haptics.successCount(), 2);  // felt at every copy
        // Built afresh at each copy.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copy 2"));
    }

    // Of 4000 columns the centred square of 1000 takes 1500 to 2499, which are painted green
    // exactly; what lies left is red, what lies right is blue.
    void photoSquare() {
        // A wide picture: red, green (the centred square), blue.
        QImage wide(4000, 1000, QImage::Format_RGB32);
        wide.fill(Qt::red);
        for (int y = 0; y < 1000; ++y)
            for (int x = 1500; x < 4000; ++x) wide.setPixel(x, y, x < 2500 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
        const QImage square = ProfilePhotoRow::squared(wide);
        QCOMPARE(square.size(), QSize(ProfilePhotoRow::canvas, ProfilePhotoRow::canvas));
        // The square is scaled from 1000 to 512, so column 5 comes from about column 1510 of the
        // source and column 506 from about 2488. A crop shifted by much more than ten columns
        // would bring red or blue to one of them, where the green part is 0.
        QCOMPARE(QColor(square.pixel(5, 256)).green(), 255);
        QCOMPARE(QColor(square.pixel(506, 256)).green(), 255);
        // A small picture is scaled up.
        QImage small(100, 100, QImage::Format_RGB32);
        small.fill(Qt::yellow);
        QCOMPARE(ProfilePhotoRow::squared(small).size(), QSize(512, 512));
    }

    // The limits are taken from real encodings of the same picture instead of fixed numbers, so
    // the test does not depend on how well the installed JPEG encoder compresses.
    void photoLadder() {
        // Noise compresses badly: the ladder goes down until the bytes fit, and gives up below 35.
        QImage noise(512, 512, QImage::Format_RGB32);
        // The fixed seed gives the same noise in each run. The high byte is set to ff because
        // Format_RGB32 expects it there, while the random number would fill it with anything.
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random.generate() | 0xff000000u);
        // Encodes with the same writer and format as the ladder is expected to use. The tests
        // below compare sizes to the byte, so a change of encoder settings on one side alone
        // breaks them.
        const auto sizeAt = [&noise](int quality) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(quality);
            writer.write(noise);
            return bytes.size();
        };
        const qsizetype at85 = sizeAt(85);
        const qsizetype at55 = sizeAt(55);
        const qsizetype at35 = sizeAt(35);
        // Guards the comparisons that follow: they tell the qualities apart by size alone, which
        // works only if a lower quality really gives fewer bytes for this picture.
        QVERIFY(at85 > at55 && at55 > at35);
        // The limit is inclusive and the best quality that fits wins. With the size at 85 as the
        // limit the first try is kept; with the size at 55 the tries above it are too large and
        // the ladder stops at 55.
        QCOMPARE(ProfilePhotoRow::compress(noise, at85)->size(), at85);
        QCOMPARE(ProfilePhotoRow::compress(noise, at55)->size(), at55);
        // One byte less than the smallest accepted quality needs, and there is no result at all
        // instead of a worse picture. An empty image gives no result either, whatever the limit.
        QVERIFY(!ProfilePhotoRow::compress(noise, at35 - 1));
        QVERIFY(!ProfilePhotoRow::compress(QImage()));
        // The real limit for an ordinary photo.
        QVERIFY(ProfilePhotoRow::compress(ProfilePhotoRow::squared(noise))->size() <= 240000 ||
                !ProfilePhotoRow::compress(ProfilePhotoRow::squared(noise)));
    }
};

// The page, its rows and its own pages, over a signed-in account.
class TestSettingsPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsAndTheirGate() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        RouteRecorder navigator(world.context(), world.kit(), account);
        auto* view = new SettingsView(navigator);
        std::unique_ptr<SettingsView> owner(view);
        // Sharing shows unless the service is known to lack it.
        QCOMPARE(view->shownRows(), SettingsView::rowOrder);
        // The view is already built when the service's features are learned, so its rows have to
        // follow the record in both directions. Just the sharing row goes and returns; the order
        // of the others stays as it was.
        account->features().record(ServerFeatures::Feature::shares, false);
        QStringList withoutSharing = SettingsView::rowOrder;
        withoutSharing.removeOne(QStringLiteral("sharing"));
        QCOMPARE(view->shownRows(), withoutSharing);
        account->features().record(ServerFeatures::Feature::shares, true);
        QCOMPARE(view->shownRows(), SettingsView::rowOrder);

        // Trailing texts: an empty name shows none, a name of spaces is shown as stored.
        QCOMPARE(view->nameDetail(), QString());
        world.context().yourName().saveOwnName(QStringLiteral("Avery"));
        // The name reaches the row some time after the store has been told, hence the waiting
        // comparison, while the row states further down are expected at once.
        QTRY_COMPARE(view->nameDetail(), QStringLiteral("Avery"));
        QVERIFY(view->versionLine().startsWith(QStringLiteral("Version ")));
        // The approvals row before and after the device is read; on this computer approvals ask for the
        // owner's password.
        QCOMPARE(view->findChild<QWidget*>("settings.approvals")->accessibleName(), QStringLiteral("Your password for approvals"));
        account->approvalDevice().setHasKey(true);
        QCOMPARE(view->approvalStatus(), QStringLiteral("On"));
        account->approvalDevice().setHasKey(false);
        QCOMPARE(view->approvalStatus(), QStringLiteral("Not set up"));

        // A main bot id naming no bot: the built-in face and name.
        AppModel& model = account->model();
        model.setAgents({bot(QStringLiteral("ledger"), QStringLiteral("Ledger"))});
        model.setMainBotID(QStringLiteral("gone"));
        // The face and the name fall back together: with no agent called "gone" the key is the
        // built-in "ops" and the name is whatever the model gives. As soon as the id names an
        // agent in the list, that agent's name is shown.
        QCOMPARE(view->mainBotKey(), QStringLiteral("ops"));
        QCOMPARE(view->mainBotName(), model.mainBotName());
        model.setMainBotID(QStringLiteral("ledger"));
        QCOMPARE(view->mainBotName(), QStringLiteral("Ledger"));

        // The page stands on the paper, white in the light appearance and black in the dark, whatever
        // the desktop's own window colour.
        view->resize(700, 900);
        view->show();
        auto* root = view->findChild<QWidget*>(QStringLiteral("settings.root"));
        QVERIFY(root);
        // Takes one pixel near the lower left corner of the root, 3 in and 4 up. The point is
        // mapped to the view because it is the view that is painted into the image.
        const auto corner = [&] { return view->grab().toImage().pixelColor(root->mapTo(view, QPoint(3, root->height() - 4))); };
        world.kit().desktop().setDarkOverride(false);
        QCOMPARE(corner(), QColor(Qt::white));
        world.kit().desktop().setDarkOverride(true);
        QCOMPARE(corner(), QColor(Qt::black));
        // An empty value lifts the override and lets the desktop decide again, where false would
        // hold the light appearance.
        world.kit().desktop().setDarkOverride(std::nullopt);
    }

    // Every row that opens another area's page pushes it by route on the page's own stack.
    void rowsOpenTheirRoutes() {
        // The recorder takes the place of the real navigator: it notes the routes it is asked for,
        // so the other areas' pages need not work here, while the page's own stack is still really
        // used.
        AppWorld world;
        AccountSession* account = world.signIn();
        RouteRecorder navigator(world.context(), world.kit(), account);
        std::unique_ptr<SettingsView> view(new SettingsView(navigator));
        view->show();
        const QList<std::pair<QString, Route>> rows{
            {QStringLiteral("business"), Route::of(Route::Kind::business)},
            {QStringLiteral("integrations"), Route::to(MacPlace::connectors)},
            {QStringLiteral("routing"), Route::of(Route::Kind::routing)},
            {QStringLiteral("connectedApps"), Route::of(Route::Kind::connectedApps)},
            {QStringLiteral("computer"), Route::of(Route::Kind::computerPage)},
            {QStringLiteral("sessions"), Route::of(Route::Kind::sessions)},
            {QStringLiteral("automations"), Route::to(MacPlace::automations)},
            {QStringLiteral("leads"), Route::to(MacPlace::leads)},
            {QStringLiteral("sharing"), Route::of(Route::Kind::sharing)},
            {QStringLiteral("account"), Route::of(Route::Kind::account)},
        };
        for (const auto& [id, route] : rows) {
            qobject_cast<QAbstractButton*>(view->row(id))->click();
            QCOMPARE(navigator.paged.last(), route);
            // The depth counts the pages above the settings themselves, so one click gives 1.
            // Popping straight afterwards starts the next row from the same state; a page left
            // behind would make the next depth 2.
            QCOMPARE(view->stack()->depth(), 1);
            view->stack()->pop();
        }
        // Together with the check of the last route after each click, the equal count shows that a
        // click asked for one page and not for several.
        QCOMPARE(navigator.paged.size(), rows.size());
        // The settings' own pages.
        qobject_cast<QAbstractButton*>(view->row(QStringLiteral("yourName")))->click();
        // The pages that belong to the settings are recognised by the type on top of the stack or
        // by a child widget, as there is no route to compare them with in this test.
        QVERIFY(qobject_cast<YourNamePage*>(view->stack()->top()));
        view->stack()->pop();
        qobject_cast<QAbstractButton*>(view->row(QStringLiteral("mainbot")))->click();
        QVERIFY(qobject_cast<MainBotPicker*>(view->stack()->top()));
        view->stack()->pop();
        qobject_cast<QAbstractButton*>(view->row(QStringLiteral("tips")))->click();
        QVERIFY(view->stack()->top()->findChild<TipsSettingsRows*>());
        QCOMPARE(view->stack()->top()->windowTitle(), QStringLiteral("Tips"));
    }

    // The sessions page that the settings open, made before the workspace's bots are read, shows the
    // main bot in its loading face once the app model names it.
    void sessionsFaceFollowsTheMainBot() {
        AppWorld world;
        AccountSession* account = world.signIn();
        RouteRecorder navigator(world.context(), world.kit(), account);
        ScreenRegistry registry;
        registerSettingsRoutes(registry);
        // The page comes from the registry by its route, the way the settings reach it, so the
        // wiring between route and page is tested as well. It is made without a parent and so
        // belongs to the test.
        std::unique_ptr<QWidget> page(registry.makePage(navigator, Route::of(Route::Kind::sessions), nullptr));
        QVERIFY(page);
        auto* face = page->findChild<BotLoading*>(QStringLiteral("sessions.loading"));
        QVERIFY(face);
        // The model names no main bot yet, so the face starts as the built-in one. The widget has
        // to change later without being made again, since the same pointer is read below.
        QCOMPARE(face->bot()->input().key, QStringLiteral("ops"));
        AppModel& model = account->model();
        model.setAgents({Agent::fromJson(QJsonObject{{"id", "ledger"}, {"name", "Ledger"}, {"role", "finance"}, {"status", "on"}})});
        model.setMainBotID(QStringLiteral("ledger"));
        // The face's key comes from the agent's role, "finance", and not from its id, "ledger".
        // The two differ on purpose in the JSON above so that a mix-up shows.
        QCOMPARE(face->bot()->input().key, QStringLiteral("finance"));
        QVERIFY(face->bot()->input().look == model.mainBotLook());
    }

    // The question is gone through twice, first refused and then accepted. Refusing must leave
    // both the session and the account as they were, and a later click must be able to ask again.
    void signOutAsksFirst() {
        AppWorld world;
        AccountSession* account = world.signIn();
        RouteRecorder navigator(world.context(), world.kit(), account);
        std::unique_ptr<SettingsView> view(new SettingsView(navigator));
        view->show();
        qobject_cast<QAbstractButton*>(view->row(QStringLiteral("signOut")))->click();
        QLConfirmSheet* question = view->signOutQuestion();
        QVERIFY(question);
        QVERIFY(QLSheetCard::presented(*question));
        QCOMPARE(question->titleText()->text(), QStringLiteral("Sign out of quorlith on this computer?"));
        question->reject();
        // The sheet may take a moment to go after it was refused. Waiting for it matters for the
        // second round, which would otherwise find the old question instead of a new one.
        QTRY_VERIFY(!view->signOutQuestion());
        QCOMPARE(world.context().session().email(), QStringLiteral("ada@example.com"));
        QVERIFY(world.account());
        qobject_cast<QAbstractButton*>(view->row(QStringLiteral("signOut")))->click();
        // The confirming button is found by its object name, which makes that name part of what
        // the test relies on; the visible wording can change freely.
        view->signOutQuestion()->findChild<QAbstractButton*>(QStringLiteral("settings.signOutQuestion.confirm"))->click();
        QTRY_VERIFY(world.context().session().email().isEmpty());
    }

    // Return stores and sends the trimmed name once; leaving afterwards sends nothing; an emptied field
    // keeps the old name; a long name is cut to 30 characters.
    void nameSaving() {
        // Each block makes a page of its own over the same store, so a page's end falls inside the
        // block and whatever it saves on leaving happens before the next page reads the stored
        // name.
        AppWorld world;
        AccountSession* account = world.signIn();
        world.service().on(PUT, namePath, Response::json(R"({"name":"ok"})"));
        YourNameStore& store = world.context().yourName();
        {
            YourNamePage page(store, account->names());
            page.show();
            page.field()->setText(QStringLiteral("  Avery  "));
            QTest::keyClick(page.field(), Qt::Key_Return);
            // Return has saved by now and hiding the page is a second occasion to save. The count
            // of 1 below shows that an unchanged name is not sent again.
            page.hide();
            QTRY_COMPARE(world.service().count(PUT, namePath), 1);
            QCOMPARE(Json::parse(world.service().requests(PUT, namePath).last().body).toObject().value("name").toString(),
                     QStringLiteral("Avery"));
        }
        QTRY_COMPARE(store.name(), QStringLiteral("Avery"));
        {
            YourNamePage page(store, account->names());
            page.show();
            page.field()->clear();
            // Leaving with an empty field must not wipe the stored name, and it sends nothing
            // either, which the final count of two requests takes into account.
            page.hide();
            QCOMPARE(store.storedOwnName(), std::optional<QString>(QStringLiteral("Avery")));
        }
        {
            YourNamePage page(store, account->names());
            page.show();
            // Here there is no Return: leaving the page is enough to save. Forty letters go in and
            // thirty are kept.
            page.field()->setText(QString(40, QLatin1Char('n')));
            page.hide();
            QCOMPARE(store.storedOwnName(), std::optional<QString>(QString(30, QLatin1Char('n'))));
        }
        // Nothing more than the two changes reached the service.
        QTRY_COMPARE(world.service().count(PUT, namePath), 2);
    }

    // Row 0 is the built-in bot and has no id; the agents follow in the model's order, so pick(1)
    // means the first agent. Choosing goes through the model, which also writes the preference,
    // and the picker's mark follows the model and not the click.
    void mainBotPicker() {
        AppWorld world;
        AccountSession* account = world.signIn();
        AppModel& model = account->model();
        model.setAgents({});
        model.setMainBotID(std::nullopt);
        MainBotPicker picker(world.kit(), model);
        Haptics& haptics = world.kit().haptics();
        // Setting up the model can itself count as a change of the main bot. Clearing the counters
        // after that lets the total at the end be counted from the steps below alone.
        haptics.resetCounters();
        QCOMPARE(picker.rowIDs(), (QList<std::optional<QString>>{std::nullopt}));
        QCOMPARE(picker.checkedRow(), std::optional<int>(0));
        model.setAgents({bot(QStringLiteral("ledger"), QStringLiteral("Ledger")), bot(QStringLiteral("atlas"), QStringLiteral("Atlas"))});
        QCOMPARE(picker.rowIDs(), (QList<std::optional<QString>>{std::nullopt, QStringLiteral("ledger"), QStringLiteral("atlas")}));
        picker.pick(1);
        QCOMPARE(model.mainBotID(), std::optional<QString>(QStringLiteral("ledger")));
        QCOMPARE(world.context().preferences().string(AppModel::mainBotPreference), std::optional<QString>(QStringLiteral("ledger")));
        QCOMPARE(picker.checkedRow(), std::optional<int>(1));
        // A stale id checks no row; the built-in row removes the key.
        model.setMainBotID(QStringLiteral("gone"));
        // An id that names no agent is not the same as no id: it checks no row, where no id checks
        // row 0.
        QCOMPARE(picker.checkedRow(), std::nullopt);
        picker.pick(0);
        QVERIFY(!world.context().preferences().contains(AppModel::mainBotPreference));
        QCOMPARE(picker.checkedRow(), std::optional<int>(0));
        // A change of the main bot moves the mark between the rows there are: no row is made, and the
        // row with the keyboard keeps it.
        picker.show();
        picker.activateWindow();
        // Widgets get the keyboard focus only in an active window, so the focus check below would
        // mean nothing before this.
        QVERIFY(QTest::qWaitForWindowActive(&picker));
        const QList<QWidget*> rows = picker.rows()->rows();
        const qsizetype made = picker.rows()->madeCount();
        rows.at(2)->setFocus();
        QTRY_VERIFY(rows.at(2)->hasFocus());
        QTest::keyClick(rows.at(2), Qt::Key_Space);
        QCOMPARE(model.mainBotID(), std::optional<QString>(QStringLiteral("atlas")));
        // Compares the widgets' pointers, so rows that were replaced by equal-looking new ones
        // would fail here. The count of rows made catches a row that was built and thrown away in
        // between.
        QCOMPARE(picker.rows()->rows(), rows);
        QCOMPARE(picker.rows()->madeCount(), made);
        QVERIFY(rows.at(2)->hasFocus());
        QVERIFY(static_cast<QAbstractButton*>(rows.at(2))->isChecked());
        QVERIFY(!static_cast<QAbstractButton*>(rows.at(0))->isChecked());
        // Plain rows: a press lights nothing behind the row; the name alone is 36 high, inside the margins.
        auto* row = static_cast<QLRowButton*>(rows.at(2));  // the chosen one: the release changes nothing
        // Press and release are sent apart so that the row can be looked at while it is held down;
        // a full click would be over before any highlight could be seen.
        QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
        QVERIFY(!row->highlight()->property("level").isValid());
        QTest::mouseRelease(row, Qt::LeftButton, {}, row->rect().center());
        QCOMPARE(row->findChild<QLText*>()->height(), 36);
        QCOMPARE(row->height(), 44);
        picker.pick(0);
        // Each change of the main bot is felt, from here or elsewhere; the same choice again is not.
        QCOMPARE(haptics.selectionCount(), 5);
        picker.pick(0);
        model.setAgents({bot(QStringLiteral("ledger"), QStringLiteral("Ledger"))});
        QCOMPARE(haptics.selectionCount(), 5);
    }

    void tipsRows() {
        AppWorld world;
        Preferences& preferences = world.context().preferences();
        TipsSettingsRows rows(preferences);
        // Without a stored value the switch reads as on, and showing it must not write that
        // default: the key is still missing until the user clicks.
        QVERIFY(rows.showSwitch()->isChecked());
        QVERIFY(!preferences.contains(QLTips::showKey));
        rows.showSwitch()->click();
        QCOMPARE(preferences.flag(QLTips::showKey), std::optional<bool>(false));
        // Reset while off: the switch comes back on, the reset waits for the next start.
        rows.resetButton()->click();
        QVERIFY(rows.showSwitch()->isChecked());
        QCOMPARE(preferences.flag(QLTips::showKey), std::optional<bool>(true));
        QCOMPARE(preferences.flag(QLTips::resetNextLaunchKey), std::optional<bool>(true));
        QVERIFY(!rows.resetButton()->isEnabled());
        QVERIFY(rows.resetDone());
        // A new view starts over.
        TipsSettingsRows again(preferences);
        // That the reset was done is remembered by the view alone. The stored flag from the first
        // view is still waiting for the next launch, yet the new view offers its button again.
        QVERIFY(again.resetButton()->isEnabled());
        QVERIFY(!again.resetDone());
    }
};

// The avatar's photo chain and the photo row against the fake service.
class TestUserPhoto : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The person's own photo path is asked first, and since it answers with a picture the list of
    // people is not read at all, which the count of 0 shows. The spy is set up before reload so
    // that the signal cannot be missed.
    void servicePhotoFirst() {
        AppWorld world;
        world.signIn(QStringLiteral("ada@example.com"));
        world.service().on(GET, photoPath(QStringLiteral("ada@example.com")), picture(png(8, 8, Qt::red)));
        UserAvatar avatar(avatarNeeds(world), QStringLiteral("ada@example.com"), QStringLiteral("Ada"), 40);
        QSignalSpy loaded(&avatar, &UserAvatar::loaded);
        avatar.reload();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QCOMPARE(avatar.image().size(), QSize(8, 8));
        QCOMPARE(world.service().count(GET, profiles), 0);
        // The notice of a changed photo loads again.
        world.service().on(GET, photoPath(QStringLiteral("ada@example.com")), picture(png(4, 4, Qt::blue)));
        world.context().notices().post(UserAvatar::photoChangedNotice);
        QVERIFY(loaded.wait(QLTest::waitMs));
        QCOMPARE(avatar.image().size(), QSize(4, 4));
        // One read for the first load and one for the notice: the notice makes the avatar fetch
        // again instead of reusing the picture it has.
        QCOMPARE(world.service().count(GET, photoPath(QStringLiteral("ada@example.com"))), 2);
    }

    // The list of people: the entry found without regard to case; a service path goes through the
    // service; the source rule for display names; an http address is never fetched.
    void listOfPeople_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("photo");
        QTest::newRow("service path, link") << "Maya" << R"({"email":"MAYA@example.com","photoUrl":"/api/pics/maya","photoSource":"link"})" << true;
        // The same entry gives different results by name alone. With the display name "Maya" a
        // picture without a stated source is turned down; in the next row, with no display name,
        // the same address is taken.
        QTest::newRow("display name needs a source") << "Maya" << R"({"email":"maya@example.com","photoUrl":"/api/pics/maya"})" << false;
        QTest::newRow("no display name takes any") << "" << R"({"email":"maya@example.com","photoUrl":"/api/pics/maya"})" << true;
        // Every path that begins with "/" is the service's, not only those under /api/.
        QTest::newRow("any service path") << "" << R"({"email":"maya@example.com","photoUrl":"/media/maya"})" << true;
        QTest::newRow("a service path that fails gives nothing") << "" << R"({"email":"maya@example.com","photoUrl":"/media/gone"})" << false;
        QTest::newRow("http is never fetched") << "" << R"({"email":"maya@example.com","photoUrl":"http://HOST/pics/plain"})" << false;
        // The number in place of a text makes the list unreadable, so the avatar ends without a
        // picture, just as if its entry had not been there.
        QTest::newRow("a wrong type fails the list") << "" << R"({"email":"maya@example.com","photoUrl":7})" << false;
    }
    void listOfPeople() {
        QFETCH(QString, name);
        QFETCH(QString, entry);
        QFETCH(bool, photo);
        AppWorld world;
        world.signIn(QStringLiteral("ada@example.com"));
        const QString maya = QStringLiteral("maya@example.com");
        // The 404 on the person's own photo is what sends the avatar on to the list; with a
        // picture here none of the rows would test the list.
        world.service().on(GET, photoPath(maya), Response::json(R"({"error":"none"})", 404));
        QByteArray list = entry.toUtf8();
        // HOST becomes the address of the fake service, so a fetch of the http picture would
        // really arrive and be counted. With an unreachable host the row would pass even if the
        // avatar had tried.
        list.replace("HOST", world.service().base().authority().toUtf8());
        world.service().on(GET, profiles, Response::json("{\"people\":[" + list + "]}"));
        world.service().on(GET, QStringLiteral("/api/pics/maya"), picture(png(6, 6, Qt::green)));
        world.service().on(GET, QStringLiteral("/pics/plain"), picture(png(6, 6, Qt::green)));
        world.service().on(GET, QStringLiteral("/media/maya"), picture(png(6, 6, Qt::green)));
        world.service().on(GET, QStringLiteral("/media/gone"), Response::json(R"({"error":"gone"})", 404));
        UserAvatar avatar(avatarNeeds(world), maya, name, 40);
        QSignalSpy loaded(&avatar, &UserAvatar::loaded);
        avatar.reload();
        // The loaded signal marks the end of a load and not its success, so it is awaited in the
        // rows without a picture too.
        QVERIFY(loaded.wait(QLTest::waitMs));
        QCOMPARE(!avatar.image().isNull(), photo);
        QCOMPARE(world.service().count(GET, QStringLiteral("/pics/plain")), 0);
    }

    // Avatars loading together read the list of people once; a later load reads it anew.
    void avatarsLoadingTogetherShareOneRead() {
        // What is shared is the read that is under way, not its result: avatars that ask while it
        // runs wait for the same answer, and one that asks after it has ended causes a new read.
        AppWorld world;
        world.signIn(QStringLiteral("ada@example.com"));
        const QStringList people{QStringLiteral("maya@example.com"), QStringLiteral("sam@example.com"), QStringLiteral("li@example.com")};
        QByteArray list;
        for (const QString& person : people) {
            world.service().on(GET, photoPath(person), Response::json(R"({"error":"none"})", 404));
            const QString picturePath = QStringLiteral("/api/pics/") + person.section(QLatin1Char('@'), 0, 0);
            // The width is the length of the address, 16 for maya, 15 for sam and 14 for li, so
            // the check at the end can tell that no avatar was given another one's picture.
            world.service().on(GET, picturePath, picture(png(person.size(), 5, Qt::green)));
            list += (list.isEmpty() ? "" : ",") + QStringLiteral(R"({"email":"%1","photoUrl":"%2"})").arg(person, picturePath).toUtf8();
        }
        // Held until every avatar has asked while the first read is under way.
        const auto listing = FakeService::hold();
        world.service().on(GET, profiles, Response::json("{\"people\":[" + list + "]}").held(listing));
        UserAvatarNeeds needs = avatarNeeds(world);
        OfficeProfilesReader reader(needs.api);
        // The needs carry the reader, so this must be set before the avatars are made from them.
        // The reader is declared before the avatars and so is destroyed after them.
        needs.profiles = &reader;
        std::vector<std::unique_ptr<UserAvatar>> avatars;
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const QString& person : people) {
            avatars.push_back(std::make_unique<UserAvatar>(needs, person, QString(), 40));
            spies.push_back(std::make_unique<QSignalSpy>(avatars.back().get(), &UserAvatar::loaded));
            avatars.back()->reload();
        }
        // The first read has arrived at the service and is being held there. Without the hold it
        // could end before the last avatar asks, and a second read would be right.
        QTRY_COMPARE(listing->waiting(), 1);
        listing->release();
        for (qsizetype i = 0; i < people.size(); ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(spies.at(i)->size(), 1, QLTest::waitMs);
            QCOMPARE(avatars.at(i)->image().width(), int(people.at(i).size()));  // each its own picture
        }
        QCOMPARE(world.service().count(GET, profiles), 1);
        avatars.front()->reload();
        QTRY_COMPARE_WITH_TIMEOUT(spies.front()->size(), 2, QLTest::waitMs);
        QCOMPARE(world.service().count(GET, profiles), 2);
    }

    // A failed read fails every avatar waiting on it alike: none shows a picture, none hangs.
    void aFailedSharedReadEndsEveryLoad() {
        // Both avatars hang on the one held read, which is then answered with a 500. Each has to
        // end with exactly one loaded signal and an empty image; an avatar left waiting would show
        // as a timeout.
        AppWorld world;
        world.signIn(QStringLiteral("ada@example.com"));
        const auto listing = FakeService::hold();
        world.service().on(GET, profiles, Response::json(R"({"error":"down"})", 500).held(listing));
        UserAvatarNeeds needs = avatarNeeds(world);
        OfficeProfilesReader reader(needs.api);
        needs.profiles = &reader;
        UserAvatar first(needs, QStringLiteral("maya@example.com"), QString(), 40);
        UserAvatar second(needs, QStringLiteral("sam@example.com"), QString(), 40);
        QSignalSpy firstLoaded(&first, &UserAvatar::loaded);
        QSignalSpy secondLoaded(&second, &UserAvatar::loaded);
        first.reload();
        second.reload();
        QTRY_COMPARE(listing->waiting(), 1);
        listing->release();
        QTRY_COMPARE_WITH_TIMEOUT(firstLoaded.size(), 1, QLTest::waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(secondLoaded.size(), 1, QLTest::waitMs);
        QVERIFY(first.image().isNull() && second.image().isNull());
    }

    // The page closing while its avatars wait for the list lets them go: each load ends, none is left
    // suspended for good.
    void aClosedReaderLetsItsWaitersGo() {
        AppWorld world;
        world.signIn(QStringLiteral("ada@example.com"));
        world.service().on(GET, photoPath(QStringLiteral("maya@example.com")), Response::json(R"({"error":"none"})", 404));
        // Never answered while the test runs: only the reader's end lets the avatar go.
        world.service().on(GET, profiles, Response::json(R"({"people":[]})").held(FakeService::hold()));
        UserAvatarNeeds needs = avatarNeeds(world);
        // Made on the heap because it has to go before the avatar does, while the avatar is still
        // waiting on it.
        auto* reader = new OfficeProfilesReader(needs.api);
        needs.profiles = reader;
        UserAvatar avatar(needs, QStringLiteral("maya@example.com"), QString(), 40);
        QSignalSpy loaded(&avatar, &UserAvatar::loaded);
        avatar.reload();
        // Deleting the reader sooner would test nothing: the request has to have reached the
        // service, so that the avatar is really suspended on the shared read when its reader goes.
        QTRY_COMPARE(world.service().count(GET, profiles), 1);  // the shared read is under way
        delete reader;
        QTRY_COMPARE(loaded.size(), 1);
        QVERIFY(avatar.image().isNull());
    }

    // The row is used for five changes in turn, and the number of finished signals rises by one
    // with each, good or bad. So each step waits for its own number before it looks at the result.
    void uploadAndRemove() {
        AppWorld world;
        world.signIn(QStringLiteral("ada@example.com"));
        const QString path = photoPath(QStringLiteral("ada@example.com"));
        world.service().on(POST, path, Response::json(R"({"ok":true})"));
        world.service().on(PUT, path, Response::json(R"({"ok":true})"));
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("me.png"));
        {
            // The inner block closes the file, and so writes out what is buffered, before the row
            // reads it.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(png(1200, 800, Qt::darkCyan));
        }
        ProfilePhotoRow row(avatarNeeds(world));
        QSignalSpy finished(&row, &ProfilePhotoRow::finished);
        QSignalSpy notices(&world.context().notices(), &Notices::posted);
        row.choose(file);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(row.problem(), QString());
        const FakeService::Request sent = world.service().requests(POST, path).last();
        const QString type = sent.header(QStringLiteral("Content-Type"));
        QVERIFY(type.startsWith(QStringLiteral("multipart/form-data; boundary=quorlith-")));
        // The boundary is taken from the request's own header, as it is not known beforehand. With
        // it the whole body can be compared byte by byte, including the line breaks of CR and LF
        // that the multipart format asks for.
        const QByteArray boundary = type.mid(type.indexOf(QLatin1Char('=')) + 1).toUtf8();
        // Encoding the same file a second time gives the same bytes, so the test can say what the
        // body must hold. This is the squared and compressed picture, not the 1200 by 800 file
        // that was picked.
        const QByteArray jpeg = *ProfilePhotoRow::squareJPEG(file);
        QVERIFY(jpeg.size() <= 240000);
        const QByteArray expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"photo.jpg\"\r\n" +
                                    "Content-Type: image/jpeg\r\n\r\n" + jpeg + "\r\n--" + boundary + "--\r\n";
        QCOMPARE(sent.body, expected);
        QVERIFY(notices.contains(QVariantList{UserAvatar::photoChangedNotice}));

        // Forgets the notice of the upload, which would otherwise pass for the one the removal has
        // to post.
        notices.clear();
        row.remove();
        QTRY_COMPARE(finished.size(), 2);
        // A removal is no DELETE: it is a PUT to the same path with "clear" set to true and
        // nothing else in the body.
        QCOMPARE(Json::parse(world.service().requests(PUT, path).last().body).toObject(), (QJsonObject{{QStringLiteral("clear"), true}}));
        QVERIFY(notices.contains(QVariantList{UserAvatar::photoChangedNotice}));

        // A failure shows the service's sentence and posts nothing.
        notices.clear();
        world.service().on(PUT, path, Response::json(R"({"error":"Photos are resting."})", 503));
        row.remove();
        QTRY_COMPARE(finished.size(), 3);
        QCOMPARE(row.problem(), QStringLiteral("Photos are resting."));
        QVERIFY(!notices.contains(QVariantList{UserAvatar::photoChangedNotice}));

        // A file that is no picture sends nothing.
        QFile broken(folder.filePath(QStringLiteral("broken.jpg")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        row.choose(broken.fileName());
        QTRY_COMPARE(finished.size(), 4);
        QCOMPARE(row.problem(), ProfilePhotoRow::unreadable);
        // Still the one upload from the beginning. The name ends in .jpg, so it is the content
        // that was found unreadable, and that before anything was sent.
        QCOMPARE(world.service().count(POST, path), 1);

        // Nor does a pipe picked as a photo: it is refused unread (opening it would wait for a writer
        // that never comes, holding a worker for good), and the row says the picture could not be read.
        const QString fifo = folder.filePath(QStringLiteral("pipe.jpg"));
        // mkfifo takes the path in the file system's own encoding, which encodeName gives. A
        // result of 0 means the pipe exists; otherwise the row would be refused for a missing file
        // and the test would prove nothing.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        row.choose(fifo);
        // That a signal comes at all is the main point here: a row that opened the pipe would
        // still be waiting when this times out.
        QTRY_COMPARE(finished.size(), 5);
        QCOMPARE(row.problem(), ProfilePhotoRow::unreadable);
        QCOMPARE(world.service().count(POST, path), 1);
    }

    // A change belongs to the account, not to the row: closed mid-removal, the change still goes and
    // posts the notice. While it runs a spinner stands where "Edit" was.
    void aChangeOutlivesItsRow() {
        // The removal runs twice, each time held at the service: once with the row alive, to look
        // at its button in between, and once with the row destroyed before the answer.
        AppWorld world;
        world.signIn(QStringLiteral("ada@example.com"));
        const QString path = photoPath(QStringLiteral("ada@example.com"));
        const auto removing = FakeService::hold();
        world.service().on(PUT, path, Response::json(R"({"ok":true})").held(removing));
        QSignalSpy notices(&world.context().notices(), &Notices::posted);
        auto row = std::make_unique<ProfilePhotoRow>(avatarNeeds(world));
        row->show();
        QLButton* edit = row->menuButton();
        // The compact secondary capsule of the kit.
        QCOMPARE(edit->buttonStyle().kind, QLButtonKind::secondary);
        QCOMPARE(edit->buttonStyle().size, QLButtonSize::compact);
        QVERIFY(!edit->buttonStyle().fullWidth);
        QCOMPARE(edit->labelOpacity(), 1.0);
        QCOMPARE(edit->overlay(), QLButton::Overlay::none);
        edit->setFocus();
        row->remove();
        QSignalSpy finished(row.get(), &ProfilePhotoRow::finished);
        QTRY_COMPARE(removing->waiting(), 1);
        // "Edit" fades out in place with the spinner over it, and the menu cannot be opened.
        QVERIFY(edit->isVisible());
        // The label turns transparent but the button stays visible and in its place, so the row
        // does not shift while the spinner is shown.
        QCOMPARE(edit->labelOpacity(), 0.0);
        QCOMPARE(edit->overlay(), QLButton::Overlay::spinner);
        QVERIFY(!edit->isEnabled());
        // A click on a disabled button does nothing in Qt, so the menu must still be closed
        // afterwards. This keeps a second change from being started from the menu while the first
        // one runs.
        edit->click();
        QVERIFY(!row->menu()->isVisible());
        removing->release();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(edit->labelOpacity(), 1.0);
        QCOMPARE(edit->overlay(), QLButton::Overlay::none);
        QVERIFY(edit->isEnabled());
        notices.clear();

        // A new hold is needed because the first has been released and can no longer keep a
        // request waiting.
        const auto removingAgain = FakeService::hold();
        world.service().on(PUT, path, Response::json(R"({"ok":true})").held(removingAgain));
        row->remove();
        QTRY_COMPARE(removingAgain->waiting(), 1);
        // The row goes while its request is still held. The notice is watched on the context,
        // which lives on, so seeing it shows that the change is not owned by the row.
        row.reset();
        removingAgain->release();
        QTRY_VERIFY(notices.contains(QVariantList{UserAvatar::photoChangedNotice}));
        QCOMPARE(world.service().count(PUT, path), 2);
    }

    // The compact menu: "Choose photo" with the photo symbol, then "Remove photo" with the trash, as
    // the words stand (a picker opens, but the item says what it does, without an ellipsis).
    void theCompactMenuNamesItsTwoChanges() {
        // The entries are found elsewhere by their object names, and the full form gives its two
        // buttons the same names. The texts are compared in order, so swapping the entries fails
        // as well.
        AppWorld world;
        world.signIn(QStringLiteral("ada@example.com"));
        ProfilePhotoRow row(avatarNeeds(world));
        QMenu* menu = row.menu();
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions()) {
            texts << action->text();
            QVERIFY2(!action->icon().isNull(), qPrintable(action->text()));
        }
        QCOMPARE(texts, (QStringList{"Choose photo", "Remove photo"}));
        QCOMPARE(menu->actions().at(0)->objectName(), QStringLiteral("settings.photo.choose"));
        QCOMPARE(menu->actions().at(1)->objectName(), QStringLiteral("settings.photo.remove"));
    }

    // The e-mail goes into the address as the session holds it; an empty one is sent too and the
    // service's answer decides.
    void theAddressIsTheSessionsAsItIs() {
        AppWorld world;
        world.signIn(QStringLiteral("ada@example.com"));
        UserAvatarNeeds needs = avatarNeeds(world);
        // The leading space and the plus sign would be lost to trimming or careless encoding. The
        // empty address leaves nothing between the two slashes, and the row must still be enabled
        // and send its request.
        for (const QString& email : {QStringLiteral(" ada+photos@example.com"), QString()}) {
            needs.sessionEmail = email;
            const QString path = QStringLiteral("/api/world/office/people/") + API::encodePathSegment(email) + QStringLiteral("/photo");
            world.service().on(PUT, path, Response::json(R"({"error":"Nobody by that name."})", 404));
            ProfilePhotoRow row(needs);
            QVERIFY(row.menuButton()->isEnabled());
            QSignalSpy finished(&row, &ProfilePhotoRow::finished);
            row.remove();
            QTRY_COMPARE(finished.size(), 1);
            QCOMPARE(world.service().count(PUT, path), 1);
            // This sentence comes from the answer set up for exactly this path, so it also shows
            // that the request went there and that the row itself did not turn the address down.
            QCOMPARE(row.problem(), QStringLiteral("Nobody by that name."));
        }
    }

    // The full form: the avatar, "Choose photo" that reads "Saving your photo" while it saves,
    // "Remove photo", and the failure in orange. Only an upload that came through plays the feedback.
    void fullFormAndItsFeedback() {
        // The full form shows its controls as buttons of its own and has no menu button. The
        // upload is held at the service so that the texts and states during saving can be looked
        // at before it ends.
        AppWorld world;
        world.signIn(QStringLiteral("ada@example.com"));
        const QString path = photoPath(QStringLiteral("ada@example.com"));
        const auto uploading = FakeService::hold();
        world.service().on(POST, path, Response::json(R"({"ok":true})").held(uploading));
        world.service().on(PUT, path, Response::json(R"({"ok":true})"));
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("me.png"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(png(300, 300, Qt::darkCyan));
        }
        Haptics haptics;
        ProfilePhotoRow row(avatarNeeds(world), ProfilePhotoRow::Form::full, &haptics, QStringLiteral("Ada"));
        row.show();
        auto* avatar = row.findChild<QAbstractButton*>(QStringLiteral("settings.photo.avatar"));
        auto* choose = row.findChild<QAbstractButton*>(QStringLiteral("settings.photo.choose"));
        auto* remove = row.findChild<QAbstractButton*>(QStringLiteral("settings.photo.remove"));
        QVERIFY(avatar && choose && remove);
        QCOMPARE(avatar->accessibleName(), QStringLiteral("Change your photo"));
        QCOMPARE(avatar->size(), QSize(64, 64));
        QVERIFY(!row.menuButton());
        QCOMPARE(choose->text(), QStringLiteral("Choose photo"));

        QSignalSpy finished(&row, &ProfilePhotoRow::finished);
        row.choose(file);
        // Busy from the moment the file is chosen, before the request has left: reading and
        // squaring the picture is part of the saving.
        QVERIFY(row.busy());
        QCOMPARE(choose->text(), QStringLiteral("Saving your photo"));
        QVERIFY(!choose->isEnabled() && !remove->isEnabled());
        QVERIFY(avatar->isEnabled());  // picking again during an upload is possible
        QTRY_COMPARE(uploading->waiting(), 1);
        QVERIFY(row.busy());
        QCOMPARE(finished.size(), 0);
        uploading->release();
        QTRY_COMPARE(finished.size(), 1);
        // The saved count and the feedback belong to uploads that came through. The removals below
        // finish too, one well and one badly, and the feedback stays at 1.
        QCOMPARE(row.saved(), 1);
        QCOMPARE(haptics.successCount(), 1);
        QCOMPARE(choose->text(), QStringLiteral("Choose photo"));
        QVERIFY(choose->isEnabled() && remove->isEnabled());

        // A removal posts the change but plays no feedback; a failure shows in orange.
        row.remove();
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(haptics.successCount(), 1);
        world.service().on(PUT, path, Response::json(R"({"error":"Photos are resting."})", 503));
        row.remove();
        QTRY_COMPARE(finished.size(), 3);
        auto* problem = row.findChild<QLText*>(QStringLiteral("settings.photo.problem"));
        QCOMPARE(problem->text(), QStringLiteral("Photos are resting."));
        QCOMPARE(problem->color(), Color::caution());
        QCOMPARE(haptics.successCount(), 1);
    }
};

// These classes use Q_OBJECT inside a source file, so the moc output has to be included at the end
// of it. Their private slots are the tests, and a slot whose name ends in _data fills the table
// for the slot without the ending.
QL_TEST(TestSettingsRules)
QL_TEST(TestSettingsPage)
QL_TEST(TestUserPhoto)
#include "tst_SettingsPage.moc"
