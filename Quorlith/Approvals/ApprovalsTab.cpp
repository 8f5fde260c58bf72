/*
 * Makes a checkable push button act as a page tab for the keyboard and for assistive technology.
 * The constructor installs a factory that supplies the accessible object, whose selected state is
 * read from the button's check. Each toggle sends a state change event, and Return and the press
 * action both go through click.
 */
#include "Quorlith/Approvals/ApprovalsTab.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>

namespace {

class ApprovalsTabAccessible final : public QAccessibleWidget {
public:
    explicit ApprovalsTabAccessible(ApprovalsTab* tab) : QAccessibleWidget(tab, QAccessible::PageTab) {}

    [[nodiscard]] ApprovalsTab* tab() const { return static_cast<ApprovalsTab*>(object()); }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = tab()->isChecked();
        return s;
    }
    QStringList actionNames() const override { return QAccessibleWidget::actionNames() + QStringList{pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) tab()->click();
        else QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* approvalsTabFactory(const QString& className, QObject* object) {
    // The class name is matched as text, so renaming the class means changing it here too.
    if (className == QLatin1String("ApprovalsTab") && object && object->isWidgetType())
        return new ApprovalsTabAccessible(static_cast<ApprovalsTab*>(object));
    return nullptr;
}

}  // namespace

ApprovalsTab::ApprovalsTab(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(approvalsTabFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    setCheckable(true);
    setAccessibleName(text);
    // Selection changes are announced: a screen reader says which tab now shows.
    connect(this, &QAbstractButton::toggled, this, [this] {
        QAccessibleStateChangeEvent event(this, [] {
            QAccessible::State changed;
            // Marks which state changed, not its new value; a reader gets that from state().
            changed.selected = true;
            return changed;
        }());
        QAccessible::updateAccessibility(&event);
    });
}

void ApprovalsTab::keyPressEvent(QKeyEvent* event) {
    // Return chooses the tab as Space does; a push button outside a dialog would let it pass.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        // click also flips the check, so pressing the tab already shown unchecks it until the
        // owner sets it again. A held key's repeats do not get here.
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

#include "moc_ApprovalsTab.cpp"
