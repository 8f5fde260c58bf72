#pragma once

#include "Quorlith/Cards/A2UIDataModel.h"
#include "Quorlith/Wire/A2UISurface.h"

#include <QObject>
#include <functional>
#include <optional>

namespace QLMotion {
struct Animation;
}

// What a card hands every component view: the surface, the working data model (views write through
// setData and redraw on dataChanged), whether the card takes input, the message text above the card,
// and the press that turns a component into an answer.
class A2UIContext final : public QObject {
    Q_OBJECT
public:
    using Press = std::function<void(const A2UIComponent&, const A2UIDataModel&)>;

    A2UIContext(A2UISurface surface, A2UIDataModel data, bool interactive, std::optional<QString> leadIn, Press press,
                QObject* parent = nullptr);

    [[nodiscard]] const A2UISurface& surface() const { return surface_; }
    void setSurface(A2UISurface surface) { surface_ = std::move(surface); }
    [[nodiscard]] const A2UIDataModel& data() const { return data_; }
    // Emits dataChanged only when the model really differs. `picked`: the person's pick wrote it, and
    // what follows it (a check mark, a bound text, a button's state) moves on pickMotion().
    void setData(A2UIDataModel data, bool picked = false);
    // A pick's change is being shown.
    [[nodiscard]] bool picking() const { return picking_; }
    // The pick's spring: 0.24 s, damping 0.82 (the 0.18 s curve under Reduce Motion).
    [[nodiscard]] static QLMotion::Animation pickMotion();
    [[nodiscard]] bool interactive() const { return interactive_; }
    [[nodiscard]] const std::optional<QString>& leadIn() const { return leadIn_; }
    void press(const A2UIComponent& component, const A2UIDataModel& model) const;

    // "card." and the card's name: the start of every identifier inside the card.
    [[nodiscard]] QString prefix() const { return QStringLiteral("card.") + surface_.card; }
    // The display text of a component property against the current model (empty when it has none).
    [[nodiscard]] QString textOf(const A2UIComponent& component, const char* property) const;

Q_SIGNALS:
    void dataChanged();

private:
    A2UISurface surface_;
    A2UIDataModel data_;
    bool interactive_;
    bool picking_ = false;
    std::optional<QString> leadIn_;
    Press press_;
};
