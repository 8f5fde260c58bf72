#include "Quorlith/BotFace/FaceAccessibility.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/LookPickers.h"
#include "Quorlith/Design/KitAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// The face is one accessibility element while it can be tapped (a button that plays a little
// move), and hidden from assistive technologies otherwise.
class BotViewAccessible final : public QAccessibleWidget {
public:
    explicit BotViewAccessible(BotView* view) : QAccessibleWidget(view, QAccessible::Button) {}

    [[nodiscard]] BotView* view() const { return static_cast<BotView*>(object()); }
    [[nodiscard]] bool tappable() const { return view()->input().tappable; }

    QAccessible::Role role() const override { return tappable() ? QAccessible::Button : QAccessible::NoRole; }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (!tappable()) s.invisible = true;
        return s;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QStringList actionNames() const override { return tappable() ? QStringList{pressAction()} : QStringList{}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && tappable()) view()->tapped();
    }
};

// One element that reads its words: the loading placeholder (its words, or "Loading") and the
// stage's line with its detail; the parts inside are not read on their own.
class OneTextAccessible final : public QAccessibleWidget {
public:
    explicit OneTextAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// One choice among a picker's cells: checked while it is the chosen one.
class LookCellAccessible final : public KitButtonAccessible {
public:
    explicit LookCellAccessible(BotLookCell* cell) : KitButtonAccessible(cell, QAccessible::RadioButton) {}
    QAccessible::State state() const override {
        QAccessible::State s = KitButtonAccessible::state();
        s.checkable = true;
        s.checked = static_cast<BotLookCell*>(widget())->isSelected();
        return s;
    }
};

QAccessibleInterface* faceFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (className == QLatin1String("BotView")) return new BotViewAccessible(static_cast<BotView*>(object));
    if (className == QLatin1String("BotLoading") || className == QLatin1String("BotStageWords"))
        return new OneTextAccessible(static_cast<QWidget*>(object));
    if (className == QLatin1String("BotLookCell")) return new LookCellAccessible(static_cast<BotLookCell*>(object));
    return nullptr;
}

}

namespace FaceAccessibility {

void install() {
    KitAccessibility::install();
    QAccessible::installFactory(faceFactory);
}

}
