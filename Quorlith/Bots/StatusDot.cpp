/*
 * Turns a status word and the user-made flag into a tone and a label, and shows them as a painted
 * circle beside a text. The constructor and setStatus both go through state(), and the result is
 * kept in state_, which the circle's colour callback reads when it paints. A change therefore has
 * to update state_ first, then the label, the accessible name and the circle.
 */
#include "Quorlith/Bots/StatusDot.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/BotRecords.h"

#include <QHBoxLayout>
#include <QPainter>

#include <functional>

namespace {

// A filled circle of a given diameter in a box of the same side.
class Circle final : public QWidget {
public:
    // The colour is read at each paint, so it follows the appearance.
    Circle(std::function<QColor()> color, int side, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
        setFixedSize(side, side);
        // Clicks on the circle pass through to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_());
        painter.drawEllipse(QRectF(rect()));
    }

private:
    std::function<QColor()> color_;
};

}

// state_ is set before the body runs, since the label and the accessible name are taken from it.
StatusDot::StatusDot(const QString& status, bool userMade, QWidget* parent)
    : QWidget(parent), state_(state(status, userMade)) {
    setObjectName(QStringLiteral("status.dot"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The circle reads the tone as it stands, so a new status paints in place.
    auto* dot = new Circle([this] { return color(state_.tone); }, 7, this);
    dot->setObjectName(QStringLiteral("status.circle"));
    row->addWidget(dot, 0, Qt::AlignVCenter);
    auto* label = new QLText(state_.label, QLFont::caption(), QLText::Tone::secondary, 1, this);
    label->setObjectName(QStringLiteral("status.label"));
    row->addWidget(label, 0, Qt::AlignVCenter);
    setAccessibleName(state_.label);
}

void StatusDot::setStatus(const QString& status, bool userMade) {
    const State next = state(status, userMade);
    // Compares tone and label, not the raw word: going from "stopped" to "idle" changes nothing,
    // while a flipped userMade on such a word swaps "Off" and "Not running yet" though the tone
    // stays gray.
    if (next == state_) return;
    state_ = next;
    findChild<QLText*>(QStringLiteral("status.label"))->setText(state_.label);
    setAccessibleName(state_.label);
    // The circle keeps no colour of its own, so a repaint is enough to pick up the new tone.
    if (auto* dot = findChild<QWidget*>(QStringLiteral("status.circle"))) dot->update();
}

StatusDot::State StatusDot::state(const QString& status, bool userMade) {
    if (status == QLatin1String("on")) return {Tone::green, QStringLiteral("On")};
    if (status == QLatin1String("error")) return {Tone::red, QStringLiteral("Needs a look")};
    if (status == QLatin1String("paused")) return {Tone::orange, QStringLiteral("Paused")};
    return {Tone::gray, userMade ? QStringLiteral("Not running yet") : QStringLiteral("Off")};
}

bool StatusDot::madeByUser(const Agent& agent) {
    if (agent.kind == QStringLiteral("user")) return true;
    return agent.id.startsWith(QLatin1String("hire-"));
}

QColor StatusDot::color(Tone tone) {
    switch (tone) {
    case Tone::green: return Color::positive();
    case Tone::red: return Color::red();
    case Tone::orange: return Color::caution();
    // Gray leaves the switch for the fixed colour below, which is the same in every appearance.
    case Tone::gray: break;
    }
    return QColor(0x8E, 0x8E, 0x93);
}
