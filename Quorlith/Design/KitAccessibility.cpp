#include "Quorlith/Design/KitAccessibility.h"

#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTextDocumentFragment>

namespace {

// Marks a widget that assistive technology announces as a heading.
constexpr char headingProperty[] = "qlAccessibleHeading";

// Marks a widget that assistive technology reads as one piece of text.
constexpr char wholeProperty[] = "qlAccessibleWhole";

// A row read as one element: its name, no children.
class WholeAccessible final : public QAccessibleWidget {
public:
    explicit WholeAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// A section header's title: a heading, named by its text.
class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

class KitPushButtonAccessible final : public KitButtonAccessible {
public:
    explicit KitPushButtonAccessible(QLButton* button) : KitButtonAccessible(button) {}

protected:
    bool busy() const override { return static_cast<QLButton*>(widget())->overlay() == QLButton::Overlay::spinner; }
};

class KitIconButtonAccessible final : public KitButtonAccessible {
public:
    explicit KitIconButtonAccessible(QLIconButton* button) : KitButtonAccessible(button) {}

protected:
    // A label-less button says what its tooltip says.
    QString fallbackName() const override { return widget()->toolTip(); }
    bool busy() const override { return static_cast<QLIconButton*>(widget())->phase().is(QLButtonPhase::Case::loading); }
};

// The words a widget shows: a kit text, a label (rich text read as plain), or what it is named.
QString shownWords(const QWidget* widget) {
    if (auto* text = qobject_cast<const QLText*>(widget)) return text->text();
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        if (Qt::mightBeRichText(label->text())) return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        return label->text();
    }
    return {};
}

// A whole row as one button: it is named by the row's first words (the title), described by the
// rest (a value, a subtitle), in the order the row shows them. Words of its content that are hidden
// say nothing.
class RowButtonAccessible final : public KitButtonAccessible {
public:
    explicit RowButtonAccessible(QLRowButton* button) : KitButtonAccessible(button) {}

    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State s = KitButtonAccessible::state();
        s.selected = static_cast<QLRowButton*>(widget())->shownSelected();
        return s;
    }

protected:
    QString fallbackName() const override {
        const QStringList words = rowWords();
        return words.isEmpty() ? QString() : words.first();
    }
    QString fallbackDescription() const override { return rowWords().mid(1).join(QStringLiteral(", ")); }

private:
    QStringList rowWords() const {
        QWidget* content = static_cast<QLRowButton*>(widget())->content();
        if (!content) return {};
        if (!content->accessibleName().isEmpty()) return {content->accessibleName()};
        QStringList words;
        for (QWidget* child : content->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(content)) continue;
            const QString said = shownWords(child).simplified();
            if (!said.isEmpty()) words << said;
        }
        if (words.isEmpty()) words << shownWords(content).simplified();
        words.removeAll(QString());
        return words;
    }
};

// The spinner: a busy indicator while it turns, named "Loading" unless its owner names it.
class SpinnerAccessible final : public QAccessibleWidget {
public:
    explicit SpinnerAccessible(QLSpinner* spinner) : QAccessibleWidget(spinner, QAccessible::ProgressBar) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.busy = widget()->isVisible();
        return s;
    }
    QString text(QAccessible::Text kind) const override {
        const QString own = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && own.isEmpty()) return QStringLiteral("Loading");
        return own;
    }
};

// A page stack: Qt's own view of a stacked widget lists only its pages, which would leave the bar
// above them (the way back, the page's toolbar item such as Create) out of the screen reader's reach.
// Every child widget is listed; the pages not on top are hidden and read as such.
class NavStackAccessible final : public QAccessibleWidget {
public:
    explicit NavStackAccessible(QWidget* stack) : QAccessibleWidget(stack, QAccessible::LayeredPane) {}
};

// A button that opens a popup menu: the menu, while it shows, is its last child.
class MenuButtonAccessible final : public KitButtonAccessible {
public:
    explicit MenuButtonAccessible(QLMenuButton* button) : KitButtonAccessible(button) {}
    int childCount() const override { return QAccessibleWidget::childCount() + (shownMenu() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index == own) {
            QMenu* menu = shownMenu();
            return menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
        }
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        QMenu* menu = shownMenu();
        if (menu && child && child->object() == menu) return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    QMenu* shownMenu() const {
        QMenu* menu = static_cast<QLMenuButton*>(widget())->popup();
        return menu && menu->isVisible() ? menu : nullptr;
    }
};

QAccessibleInterface* kitFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (className == QLatin1String("NavStack")) {
        return new NavStackAccessible(static_cast<QWidget*>(object));
    } else if (className == QLatin1String("HeadingLabel")) {
        if (auto* label = qobject_cast<QLabel*>(object)) return new HeadingAccessible(label);
    } else if (className == QLatin1String("QLButton")) {
        return new KitPushButtonAccessible(static_cast<QLButton*>(object));
    } else if (className == QLatin1String("QLIconButton")) {
        return new KitIconButtonAccessible(static_cast<QLIconButton*>(object));
    } else if (className == QLatin1String("QLRowButton")) {
        return new RowButtonAccessible(static_cast<QLRowButton*>(object));
    } else if (className == QLatin1String("QLMenuButton")) {
        return new MenuButtonAccessible(static_cast<QLMenuButton*>(object));
    } else if (className == QLatin1String("QLSpinner")) {
        return new SpinnerAccessible(static_cast<QLSpinner*>(object));
    }
    if (object->property(headingProperty).toBool()) return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Heading);
    if (object->property(wholeProperty).toBool()) return new WholeAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}

namespace KitAccessibility {

void install() { QAccessible::installFactory(kitFactory); }

void markHeading(QWidget* widget) {
    if (!widget) return;
    install();
    widget->setProperty(headingProperty, true);
    // A description made before the mark (a name set at construction makes one) is dropped, so the
    // next one asked for is the heading's.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget); made && made->role() != QAccessible::Heading)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void markWhole(QWidget* widget) {
    if (!widget) return;
    install();
    widget->setProperty(wholeProperty, true);
    // As for a heading: a description made before the mark is dropped.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget); made && made->childCount() != 0)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}

KitButtonAccessible::KitButtonAccessible(QWidget* button, QAccessible::Role role) : QAccessibleWidget(button, role) {
    Q_ASSERT(qobject_cast<QAbstractButton*>(button));
}

QAbstractButton* KitButtonAccessible::button() const { return static_cast<QAbstractButton*>(widget()); }

QAccessible::Role KitButtonAccessible::role() const {
    const QAccessible::Role given = QAccessibleWidget::role();
    if (given == QAccessible::Button && button()->isCheckable()) return QAccessible::CheckBox;
    return given;
}

QAccessible::State KitButtonAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    QAbstractButton* b = button();
    if (b->isCheckable()) {
        s.checkable = true;
        s.checked = b->isChecked();
    }
    s.pressed = b->isDown();
    s.busy = busy();
    return s;
}

QString KitButtonAccessible::text(QAccessible::Text kind) const {
    const QString own = QAccessibleWidget::text(kind);
    if (!own.isEmpty()) return own;
    if (kind == QAccessible::Name) return fallbackName();
    if (kind == QAccessible::Description) return fallbackDescription();
    return own;
}

QString KitButtonAccessible::fallbackName() const { return button()->text(); }

QStringList KitButtonAccessible::actionNames() const {
    QStringList names;
    if (widget()->isEnabled()) names << (button()->isCheckable() ? toggleAction() : pressAction());
    // The button's own actions (what its menu holds) are offered by their names.
    for (QAction* action : widget()->actions())
        if (action->isEnabled() && action->isVisible() && !action->text().isEmpty()) names << action->text();
    return names + QAccessibleWidget::actionNames();
}

void KitButtonAccessible::doAction(const QString& name) {
    if (!widget()->isEnabled()) return;
    if (name == pressAction() || name == toggleAction()) {
        button()->click();
        return;
    }
    for (QAction* action : widget()->actions()) {
        if (action->isEnabled() && action->isVisible() && action->text() == name) {
            action->trigger();
            return;
        }
    }
    QAccessibleWidget::doAction(name);
}

void announceBusyChange(QWidget* widget) {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.busy = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}
