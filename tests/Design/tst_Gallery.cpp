#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/NumbersStrip.h"
#include "Quorlith/Design/QLActionButton.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLShake.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A page in the page colour.
class Page final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Color::paper());
    }
};

QLText* caption(const QString& text) { return new QLText(text, QLFont::footnote(QFont::DemiBold), QLText::Tone::secondary, 1); }

QWidget* buttons() {
    auto* page = new Page;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(16);
    const QList<QPair<QString, QLButtonKind>> kinds = {{QStringLiteral("primary"), QLButtonKind::primary},
                                                        {QStringLiteral("secondary"), QLButtonKind::secondary},
                                                        {QStringLiteral("tertiary"), QLButtonKind::tertiary},
                                                        {QStringLiteral("destructive"), QLButtonKind::destructive}};
    int row = 0;
    for (const auto& [name, kind] : kinds) {
        grid->addWidget(caption(name), row, 0);
        grid->addWidget(new QLButton(QStringLiteral("Save changes"), {kind, QLButtonSize::regular, false}), row, 1);
        grid->addWidget(new QLButton(QStringLiteral("Save"), {kind, QLButtonSize::compact, false}), row, 2);
        auto* disabled = new QLButton(QStringLiteral("Disabled"), {kind, QLButtonSize::regular, false});
        disabled->setEnabled(false);
        grid->addWidget(disabled, row, 3);
        ++row;
    }
    auto* withSymbol = new QLButton(QStringLiteral("New chat"), {QLButtonKind::secondary, QLButtonSize::regular, false});
    withSymbol->setSymbol(SymbolName("square.and.pencil"));
    grid->addWidget(caption(QStringLiteral("symbol, role")), row, 0);
    grid->addWidget(withSymbol, row, 1);
    auto* role = new QLButton(QStringLiteral("Remove"), {QLButtonKind::secondary, QLButtonSize::compact, false});
    role->setDestructiveRole(true);
    grid->addWidget(role, row, 2);
    ++row;
    grid->addWidget(caption(QStringLiteral("full width")), row, 0);
    grid->addWidget(new QLButton(QStringLiteral("Continue"), {QLButtonKind::primary, QLButtonSize::regular, true}), row, 1, 1, 3);
    ++row;
    auto* texts = new QHBoxLayout;
    texts->addWidget(new QLTextButton(QStringLiteral("Show more"), {true, QLFont::footnote()}));
    texts->addWidget(new QLTextButton(QStringLiteral("Try again"), {false, QLFont::subheadline(QFont::DemiBold)}));
    auto* destructiveText = new QLTextButton(QStringLiteral("Forget"), {true, QLFont::subheadline()});
    destructiveText->setDestructiveRole(true);
    texts->addWidget(destructiveText);
    texts->addStretch(1);
    grid->addWidget(caption(QStringLiteral("text buttons")), row, 0);
    grid->addLayout(texts, row, 1, 1, 3);
    return page;
}

QWidget* iconsAndCapsules() {
    auto* page = new Page;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    auto* icons = new QHBoxLayout;
    icons->addWidget(new QLIconButton("magnifyingglass", QStringLiteral("Search"), QLIconSize::regular, false, QLButtonPhase::idle(), std::nullopt, {}));
    icons->addWidget(new QLIconButton("gearshape", QStringLiteral("Settings"), QLIconSize::regular, true, QLButtonPhase::idle(), std::nullopt, {}));
    icons->addWidget(new QLIconButton("plus", QStringLiteral("Add"), QLIconSize::regular, true, QLButtonPhase::idle(), std::nullopt, {}));
    icons->addWidget(new QLIconButton("xmark", QStringLiteral("Close"), QLIconSize::small, false, QLButtonPhase::idle(), std::nullopt, {}));
    icons->addWidget(new QLIconButton("ellipsis", QStringLiteral("More"), QLIconSize::regular, false, QLButtonPhase::idle(), std::nullopt, {}));
    icons->addWidget(new QLIconButton("ql.bot", QStringLiteral("Bots"), QLIconSize::regular, false, QLButtonPhase::idle(), std::nullopt, {}));
    icons->addWidget(new QLIconButton("trash", QStringLiteral("Done"), QLIconSize::regular, false, QLButtonPhase::success(), std::nullopt, {}));
    icons->addWidget(new QLIconButton("trash", QStringLiteral("Busy"), QLIconSize::regular, false, QLButtonPhase::loading(), std::nullopt, {}));
    icons->addWidget(new QLIconButton("bolt.fill", QStringLiteral("Tinted"), QLIconSize::regular, false, QLButtonPhase::idle(), QColor(0xFF, 0x95, 0x00), {}));
    icons->addStretch(1);
    column->addWidget(caption(QStringLiteral("icon buttons: search, gear (glass), plus (glass), xmark small, ellipsis, bot, success, loading, tinted")));
    column->addLayout(icons);

    auto* capsules = new QHBoxLayout;
    capsules->addWidget(new QLInkCapsuleButton(QStringLiteral("Open")));
    auto* large = new QLInkCapsuleButton(QStringLiteral("Open large"));
    large->setControlSize(QLControlSize::large);
    capsules->addWidget(large);
    capsules->addWidget(new QLOutlineCapsuleButton(QStringLiteral("Later")));
    auto* off = new QLOutlineCapsuleButton(QStringLiteral("Off"));
    off->setEnabled(false);
    capsules->addWidget(off);
    capsules->addWidget(new QLSendButton("arrow.up", QStringLiteral("Send"), {36}));
    capsules->addWidget(new QLSendButton("stop.fill", QStringLiteral("Stop"), {30}));
    auto* sendOff = new QLSendButton("arrow.up", QStringLiteral("Send"), {36});
    sendOff->setEnabled(false);
    capsules->addWidget(sendOff);
    capsules->addStretch(1);
    column->addWidget(caption(QStringLiteral("capsules and send")));
    column->addLayout(capsules);

    auto* marks = new QHBoxLayout;
    for (bool filled : {false, true})
        for (bool plus : {false, true}) marks->addWidget(new BotMark(32, filled, plus));
    marks->addSpacing(20);
    for (const char* id : {"qai", "tool-command", "tool-web", "openai", "stripe-mcp"}) marks->addWidget(new LogoView(QString::fromLatin1(id), 28, "puzzlepiece.extension"));
    marks->addWidget(new LogoGlyph(QStringLiteral("tool-files"), 20, "cpu"));
    marks->addStretch(1);
    column->addWidget(caption(QStringLiteral("bot marks and logos (house, terminal, globe, fallback x2, glyph)")));
    column->addLayout(marks);

    auto failing = []() -> QCoro::Task<std::optional<QString>> {
        return []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("That did not save. Try again."); }();
    };
    auto* action = new QLActionButton({QLButtonKind::primary, QLButtonSize::regular, false}, false, failing, {},
                                      {QStringLiteral("Approve"), SymbolName("checkmark")});
    action->setObjectName(QStringLiteral("gallery.action"));
    column->addWidget(caption(QStringLiteral("action button (after a failure)")));
    column->addWidget(action);
    column->addStretch(1);
    return page;
}

QWidget* rowsAndStrip() {
    auto* page = new Page;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    auto* group = new QLRowGroup(36);
    group->setRows({new QLRow(QStringLiteral("Invoices"), QStringLiteral("3 waiting for you"), 2, QFont::Normal,
                              new QLGlyph("doc.text", 18, false), new QLGlyph("chevron.right", 12, false)),
                    new QLRowButton(new QLRow(QStringLiteral("A failed run with a title long enough to wrap onto a second line and then be cut short with an ellipsis"),
                                              std::nullopt, 2, QFont::DemiBold, new QLDot([] { return Color::negative(); }, 24, false), nullptr)),
                    new QLRow(QStringLiteral("Waiting"), QStringLiteral(""), 1, QFont::Normal, new QLDot([] { return Color::caution(); }, 24, true), nullptr)});
    column->addWidget(new QLSectionHeader(QStringLiteral("Today"), QStringLiteral("See all"), [] {}));
    column->addWidget(group);
    column->addSpacing(16);
    column->addWidget(new NumbersStrip({{QStringLiteral("$12,400"), QStringLiteral("Owed to you"), std::nullopt, [] {}},
                                        {std::nullopt, QStringLiteral("Monthly revenue"), std::nullopt, {}},
                                        {QStringLiteral("18"), QStringLiteral("Paid this week"), Color::positive(), {}}},
                                       QStringLiteral("From your payment account, an hour ago.")));
    column->addStretch(1);
    return page;
}

QWidget* form() {
    auto* form = new QLForm;
    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Your name"));
    form->addSection(QStringLiteral("About you"), {field, new QLPicker(QStringLiteral("Highest mode"), {{QStringLiteral("Run commands"), 1}, {QStringLiteral("Look only"), 2}}, 1)},
                     QStringLiteral("Your bots call you by this name."));
    form->addSection(QStringLiteral("computers"), {new QLRow(QStringLiteral("This computer"), QStringLiteral("Online"), 1, QFont::Normal,
                                                               new QLGlyph("desktopcomputer", 18, false), nullptr),
                                                     new QLRow(QStringLiteral("Office server"), std::nullopt, 1, QFont::Normal,
                                                               new QLGlyph("server.rack", 18, false), nullptr)});
    return form;
}

}

// Renders every control in the light and the dark appearance to PNG files under the build folder
// (design-gallery/), for review; painting them also catches crashes in paint code.
class TestGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void screenshots_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots() {
        QFETCH(bool, dark);
        DesignEnvironment environment(false, {}, dark);
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/design-gallery");
        QVERIFY(QDir().mkpath(folder));
        const QList<QPair<QString, std::function<QWidget*()>>> pages = {{QStringLiteral("buttons"), buttons},
                                                                         {QStringLiteral("icons"), iconsAndCapsules},
                                                                         {QStringLiteral("rows"), rowsAndStrip},
                                                                         {QStringLiteral("form"), form}};
        for (const auto& [name, make] : pages) {
            std::unique_ptr<QWidget> page(make());
            page->resize(760, 460);
            page->show();
            QVERIFY(QTest::qWaitForWindowExposed(page.get()));
            if (auto* action = page->findChild<QLActionButton*>(QStringLiteral("gallery.action"))) {
                QTest::mouseClick(action->button(), Qt::LeftButton);
                QTRY_VERIFY(action->phase().is(QLButtonPhase::Case::failure));
                // The picture is taken once the shake has come to rest and the sentence is laid out.
                QTRY_VERIFY(!action->shake()->isRunning() && action->failureText()->isVisible() &&
                            action->failureText()->height() > 0);
            }
            QCoreApplication::sendPostedEvents();
            const QImage image = page->grab().toImage();
            QVERIFY(!image.isNull());
            const QString file = folder + QStringLiteral("/%1-%2.png").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
            QVERIFY(image.save(file));
            // The page colour fills the background in either appearance.
            QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), Color::paper());
        }
    }
};

QL_TEST(TestGallery)
#include "tst_Gallery.moc"
