/*
 * Holds the state a card's views share: views write a whole new model through setData, and
 * dataChanged tells them to read it again.
 */
#include "Quorlith/Cards/A2UIContext.h"

#include "Quorlith/Design/Motion.h"

#include <QPointer>

A2UIContext::A2UIContext(A2UISurface surface, A2UIDataModel data, bool interactive, std::optional<QString> leadIn,
                         Press press, QObject* parent)
    : QObject(parent), surface_(std::move(surface)), data_(std::move(data)), interactive_(interactive),
      leadIn_(std::move(leadIn)), press_(std::move(press)) {}

void A2UIContext::setData(A2UIDataModel data, bool picked) {
    if (data == data_) return;
    data_ = std::move(data);
    // A slot may delete this context, so picking_ is cleared only if it survives. The flag is up
    // just while the signal runs.
    QPointer<A2UIContext> self(this);
    picking_ = picked;
    Q_EMIT dataChanged();
    if (self) picking_ = false;
}

QLMotion::Animation A2UIContext::pickMotion() { return QLMotion::spring(0.24, 0.82); }

void A2UIContext::press(const A2UIComponent& component, const A2UIDataModel& model) const {
    // Calling an empty std::function would throw.
    if (press_) press_(component, model);
}

QString A2UIContext::textOf(const A2UIComponent& component, const char* property) const {
    return data_.text(component.props.value(QLatin1String(property))).value_or(QString());
}

#include "moc_A2UIContext.cpp"
