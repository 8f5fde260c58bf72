/*
 * Makes a checkable push button that assistive technology sees as a page tab. The constructor
 * registers a factory that supplies the accessible object; that object reads the checked state
 * when asked, and each toggle sends an event to announce the change.
 */
#include "Quorlith/Design/QLSegmentTab.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>

namespace {

class SegmentTabAccessible final : public QAccessibleWidget {
public:
    explicit SegmentTabAccessible(QLSegmentTab* tab) : QAccessibleWidget(tab, QAccessible::PageTab) {}

    [[nodiscard]] QLSegmentTab* tab() const { return static_cast<QLSegmentTab*>(object()); }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = tab()->isChecked();
        return s;
    }
    // QAccessibleWidget offers no press action of its own, so it is added here and carried out in
    // doAction().
    QStringList actionNames() const override { return QAccessibleWidget::actionNames() + QStringList{pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) tab()->click();
        else QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* segmentTabFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QLSegmentTab") && object && object->isWidgetType())
        return new SegmentTabAccessible(static_cast<QLSegmentTab*>(object));
    // Null tells Qt to look further, so other widgets keep their own interfaces.
    return nullptr;
}

}  // namespace

QLSegmentTab::QLSegmentTab(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(segmentTabFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    setCheckable(true);
    setAccessibleName(text);
    // Selection changes are announced: a screen reader says which tab now shows.
    connect(this, &QAbstractButton::toggled, this, [this] {
        // The flag marks which state changed, not its new value; that comes from state().
        QAccessibleStateChangeEvent event(this, [] {
            QAccessible::State changed;
            changed.selected = true;
            return changed;
        }());
        QAccessible::updateAccessibility(&event);
    });
}

void QLSegmentTab::keyPressEvent(QKeyEvent* event) {
    // Return chooses the tab as Space does; a push button outside a dialog would let it pass.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        // A click flips the check, so repeats from a held key are kept out of this branch.
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

#include "moc_QLSegmentTab.cpp"
