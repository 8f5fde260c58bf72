#include "Quorlith/Design/KitAccessibility.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLActionButton.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/Typography.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QMenu>
#include <functional>
#include <QSignalSpy>
#include <QPushButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

namespace {

// The ring's colour in these tests: a magenta no control draws otherwise.
const QColor ringColour(255, 0, 255);

// How many pixels of a widget's picture are the ring's colour.
int ringPixels(QWidget* widget) {
    const QImage picture = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (pixel.red() > 200 && pixel.green() < 60 && pixel.blue() > 200) ++count;
        }
    return count;
}

// A window holding a text field and then one kit control, the way a screen holds them: Tab from the
// field reaches the control. Its palette's highlight is the ring's colour.
struct ControlWindow {
    QWidget window;
    QLineEdit* field;
    QWidget* control = nullptr;
    QAbstractButton* button = nullptr;  // what Return and Space press (the control, or the button inside it)
    int clicks = 0;

    explicit ControlWindow(const QString& kind) : field(new QLineEdit(&window)) {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Highlight, ringColour);
        window.setPalette(palette);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        if (kind == QLatin1String("primary")) {
            button = new QLButton(QStringLiteral("Save"), {QLButtonKind::primary, QLButtonSize::regular, false});
        } else if (kind == QLatin1String("tertiary")) {
            button = new QLButton(QStringLiteral("Not now"), {QLButtonKind::tertiary, QLButtonSize::regular, false});
        } else if (kind == QLatin1String("ink capsule")) {
            button = new QLInkCapsuleButton(QStringLiteral("Approve"));
        } else if (kind == QLatin1String("outline capsule")) {
            button = new QLOutlineCapsuleButton(QStringLiteral("Later"));
        } else if (kind == QLatin1String("send")) {
            button = new QLSendButton(SymbolName("arrow.up"), QStringLiteral("Send"), {});
        } else if (kind == QLatin1String("icon")) {
            button = new QLIconButton(SymbolName("gearshape"), QStringLiteral("Settings"), QLIconSize::regular, true,
                                      QLButtonPhase::idle(), std::nullopt, {});
        } else if (kind == QLatin1String("text")) {
            button = new QLTextButton(QStringLiteral("Show more"), {false, QLFont::body()});
        } else if (kind == QLatin1String("row")) {
            button = new QLRowButton(new QLRow(QStringLiteral("Ledger"), QStringLiteral("Paid the roaster, 2 minutes ago"), 1,
                                               QFont::Medium, nullptr, nullptr));
        } else if (kind == QLatin1String("switch")) {
            button = new QLSwitch(QStringLiteral("Skills"));
        } else if (kind == QLatin1String("action")) {
            // Work that fails at once: nothing of it is left waiting when the test ends.
            QLActionWork refused = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Not now."); };
            auto* action = new QLActionButton({QLButtonKind::secondary, QLButtonSize::regular, false}, false, refused, {},
                                              QLActionLabel{QStringLiteral("Connect"), std::nullopt});
            control = action;
            button = action->button();
        }
        if (!control) control = button;
        layout->addWidget(control);
        QObject::connect(button, &QAbstractButton::clicked, &window, [this] { ++clicks; });
        window.resize(360, 160);
    }
};

}

// Every kit control a person presses: Tab reaches it, it says what it is and what it is called,
// Return and Space press it, and its ring shows only while the keyboard brought the focus.
class TestKitKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KitAccessibility::install(); }

    void controls_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("returnPresses");
        const int button = QAccessible::Button;
        QTest::newRow("primary") << "primary" << button << "Save" << "" << true;
        QTest::newRow("tertiary") << "tertiary" << button << "Not now" << "" << true;
        QTest::newRow("ink capsule") << "ink capsule" << button << "Approve" << "" << true;
        QTest::newRow("outline capsule") << "outline capsule" << button << "Later" << "" << true;
        QTest::newRow("send") << "send" << button << "Send" << "Send" << true;
        QTest::newRow("icon") << "icon" << button << "Settings" << "Settings" << true;
        QTest::newRow("text") << "text" << button << "Show more" << "" << true;
        QTest::newRow("row") << "row" << button << "Ledger" << "Paid the roaster, 2 minutes ago" << true;
        // A switch toggles with Space only: Return stays the window's (a sheet's default button).
        QTest::newRow("switch") << "switch" << int(QAccessible::CheckBox) << "Skills" << "" << false;
        QTest::newRow("action") << "action" << button << "Connect" << "" << true;
    }
    void controls() {
        QFETCH(QString, kind);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(bool, returnPresses);
        DesignEnvironment environment(true);
        ControlWindow made(kind);
        made.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&made.window));
        QVERIFY(made.button->focusPolicy() & Qt::TabFocus);
        QCOMPARE(ringPixels(made.control), 0);

        made.field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(made.field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), made.button);
        QTRY_VERIFY(ringPixels(made.control) > 0);

        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(made.button);
        QVERIFY(face);
        QCOMPARE(int(face->role()), role);
        QCOMPARE(face->text(QAccessible::Name), name);
        QCOMPARE(face->text(QAccessible::Description), description);
        QVERIFY(face->state().focused);

        QTest::keyClick(made.button, Qt::Key_Space);
        QCOMPARE(made.clicks, 1);
        QTest::keyClick(made.button, Qt::Key_Return);
        QCOMPARE(made.clicks, returnPresses ? 2 : 1);

        // Focus leaving takes the ring with it.
        QTest::keyClick(made.button, Qt::Key_Backtab);
        QVERIFY(made.field->hasFocus());
        QTRY_COMPARE(ringPixels(made.control), 0);
    }

    // Focus the program gives, in a window where nobody has pressed Tab, shows no ring: a click or a
    // screen opening must not light up the control it focuses.
    void noRingWithoutTheKeyboard() {
        DesignEnvironment environment(true);
        ControlWindow made(QStringLiteral("ink capsule"));
        made.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&made.window));
        made.button->setFocus(Qt::OtherFocusReason);
        QVERIFY(made.button->hasFocus());
        QCOMPARE(ringPixels(made.control), 0);
    }

    // An icon button is named by its tooltip, in step with it, unless the caller named it; it reports
    // busy while its work runs.
    void iconButtonNameAndBusy() {
        QLIconButton button(SymbolName("trash"), QStringLiteral("Delete"), QLIconSize::regular, false, QLButtonPhase::idle(),
                            std::nullopt, {});
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&button);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Delete"));
        button.setToolTip(QStringLiteral("Delete the note"));
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Delete the note"));
        QVERIFY(!face->state().busy);
        button.setPhase(QLButtonPhase::loading());
        QVERIFY(face->state().busy);
        button.setPhase(QLButtonPhase::success());
        QVERIFY(!face->state().busy);

        button.setAccessibleName(QStringLiteral("Remove"));
        button.setToolTip(QStringLiteral("Delete for good"));
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Remove"));
    }

    // A row button reads its row (title as the name, the rest as the description), and pressing it
    // through assistive technology clicks it; a name its caller gives wins.
    void rowButtonReadsItsRow() {
        auto* trailing = new QLabel(QStringLiteral("<b>3</b> waiting"));
        auto* hidden = new QLabel(QStringLiteral("never shown"));
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->addWidget(new QLRow(QStringLiteral("Harbor & Pine"), std::nullopt, 1, QFont::Medium, nullptr, trailing));
        layout->addWidget(hidden);
        hidden->hide();
        QLRowButton row(content);
        QSignalSpy clicked(&row, &QAbstractButton::clicked);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&row);
        QCOMPARE(face->role(), QAccessible::Button);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Harbor & Pine"));
        QCOMPARE(face->text(QAccessible::Description), QStringLiteral("3 waiting"));
        QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.count(), 1);
        row.setAccessibleName(QStringLiteral("Open Harbor & Pine"));
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Open Harbor & Pine"));
    }

    // A page stack's bar is within the screen reader's reach: its way back and the page's toolbar item
    // are named buttons that can be pressed; the covered root's controls read as hidden.
    void pageBarIsReachable() {
        QWidget window;
        auto* root = new QWidget;
        root->setWindowTitle(QStringLiteral("Automations"));
        auto* plus = new QPushButton(QStringLiteral("New Automation"), root);
        auto* stack = new NavStack(root, &window);
        auto* page = new QWidget;
        page->setWindowTitle(QStringLiteral("New Automation"));
        auto* create = new QPushButton(QStringLiteral("Create"));
        page->setProperty(NavStack::toolbarItemProperty, QVariant::fromValue<QWidget*>(create));
        stack->addDestination<QString>([page](const QString&) { return page; });
        stack->resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(stack->push(QStringLiteral("new")));
        QSignalSpy created(create, &QPushButton::clicked);

        // Every button under the stack's accessible, by name, with whether it shows.
        QHash<QString, QAccessibleInterface*> buttons;
        const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface* child = node->child(i);
                if (!child) continue;
                if (child->role() == QAccessible::Button && !child->state().invisible) buttons.insert(child->text(QAccessible::Name), child);
                walk(child);
            }
        };
        walk(QAccessible::queryAccessibleInterface(stack));
        QVERIFY(buttons.contains(QStringLiteral("Automations")));  // the way back, named by the page below
        QVERIFY(buttons.contains(QStringLiteral("Create")));
        QVERIFY(!buttons.contains(QStringLiteral("New Automation")));
        buttons.value(QStringLiteral("Create"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(created.count(), 1);
        buttons.value(QStringLiteral("Automations"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(stack->depth(), 0);
        QVERIFY(plus->isVisible());
    }

    // A button's popup menu is reached through the button while it shows; its items press.
    void aMenuButtonListsItsMenu() {
        QWidget window;
        auto* button = new QLMenuButton(&window);
        button->setText(QStringLiteral("Routine choices"));
        auto* menu = new QMenu(button);
        int ran = 0;
        menu->addAction(QStringLiteral("Run now"), [&ran] { ++ran; });
        button->setPopup(menu);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(face->role(), QAccessible::Button);
        const int closed = face->childCount();
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(face->childCount(), closed + 1);
        QAccessibleInterface* listed = face->child(closed);
        QVERIFY(listed && listed->object() == menu);
        QCOMPARE(face->indexOfChild(listed), closed);
        QCOMPARE(listed->childCount(), 1);
        QAccessibleInterface* item = listed->child(0);
        QCOMPARE(item->role(), QAccessible::MenuItem);
        QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Run now"));
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(ran, 1);
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(face->childCount(), closed);
    }

    void spinnerIsBusy() {
        QWidget window;
        auto* quiet = new QLSpinner(&window);
        auto* named = new QLSpinner(&window);
        named->setAccessibleName(QStringLiteral("Connecting"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(quiet);
        QCOMPARE(face->role(), QAccessible::ProgressBar);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Loading"));
        QVERIFY(face->state().busy);
        QCOMPARE(QAccessible::queryAccessibleInterface(named)->text(QAccessible::Name), QStringLiteral("Connecting"));
        quiet->hide();
        QVERIFY(!face->state().busy);
    }

    // The form scrolls and is no stop of its own: Tab goes from one of its controls to the next.
    // A picker's title names it; Left and Right step through its choices.
    void formAndPicker() {
        DesignEnvironment environment(true);
        QLForm form;
        auto* name = new QLineEdit;
        name->setAccessibleName(QStringLiteral("Name"));
        auto* picker = new QLPicker(QStringLiteral("Group by"),
                                    {{QStringLiteral("Kind"), 0}, {QStringLiteral("Bot"), 1}, {QStringLiteral("Date"), 2}}, 1);
        form.addSection(QStringLiteral("Orbit"), QList<QWidget*>{name, picker});
        QCOMPARE(form.focusPolicy(), Qt::NoFocus);
        form.resize(500, 400);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        name->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(name, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), picker->control());
        // On this desktop a choice box says its choice as its name and is labelled by its title.
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(picker->control());
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Bot"));
        const auto labels = box->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Group by"));

        QSignalSpy changes(picker, &QLPicker::selectionChanged);
        QTest::keyClick(picker->control(), Qt::Key_Right);
        QCOMPARE(picker->selection().toInt(), 2);
        QTest::keyClick(picker->control(), Qt::Key_Right);  // at the end it stays
        QCOMPARE(picker->selection().toInt(), 2);
        QTest::keyClick(picker->control(), Qt::Key_Left);
        QTest::keyClick(picker->control(), Qt::Key_Left);
        QCOMPARE(picker->selection().toInt(), 0);
        QCOMPARE(changes.count(), 3);
        QTest::keyClick(picker->control(), Qt::Key_Tab);
        QVERIFY(!form.hasFocus());
    }

    // An underlined field without a name of its own is named by its placeholder, unless a label
    // names it.
    void underlinedFieldName_data() {
        QTest::addColumn<QString>("own");
        QTest::addColumn<bool>("labelled");
        QTest::addColumn<QString>("name");
        QTest::newRow("placeholder") << QString() << false << QStringLiteral("Bot name");
        QTest::newRow("own name") << QStringLiteral("Rename Ledger") << false << QStringLiteral("Rename Ledger");
        QTest::newRow("label") << QString() << true << QStringLiteral("Name");
    }
    void underlinedFieldName() {
        QFETCH(QString, own);
        QFETCH(bool, labelled);
        QFETCH(QString, name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLUnderlinedField(QLUnderlinedField::Line::hairline);
        if (labelled) {
            auto* label = new QLabel(QStringLiteral("Name"));
            label->setBuddy(field);
            layout->addWidget(label);
        }
        layout->addWidget(field);
        if (!own.isEmpty()) field->setAccessibleName(own);
        field->setPlaceholderText(QStringLiteral("Bot name"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), name);
    }
};

QL_TEST(TestKitKeyboard)
#include "tst_KeyboardAndAccess.moc"
