#pragma once

#include <QDialog>
#include <functional>

class OrbitFullState;
class QAbstractButton;
class QLSwitch;
class QLPicker;
class QLText;
class QSlider;

// The "Orbit" sheet of the full view: how many notes and bots, the way into what needs a look, the
// filters, the grouping, the four forces, and fit, replay and list. It keeps no state: every control
// reads and writes the view's state and reports each change through `changed`, so the view follows at
// once. The needs-a-look button and the three actions close the sheet (the state says so).
class OrbitSettingsSheet final : public QDialog {
    Q_OBJECT
public:
    OrbitSettingsSheet(OrbitFullState& state, std::function<void()> changed, QWidget* parent = nullptr);

    // Reads the state again (the needs-a-look count follows the Skills switch).
    void refresh();

    struct Slider {
        const char* title;
        float min;
        float max;
    };

private:
    void apply();

    OrbitFullState& state_;
    std::function<void()> changed_;
    QLText* counts_;
    QAbstractButton* needs_;
    QLSwitch* skills_;
    QLSwitch* plumbing_;
    QLPicker* whose_;
    QLPicker* group_;
    QList<QSlider*> sliders_;
};
