#pragma once

#include "Quorlith/Wire/JobRecords.h"

#include <QWidget>

class ThinkingOrbs;
class UiKit;

// A step's icon, 24 by 24 on the screen's background: the orb in the step's activity while it is the
// one running now, the logo of a connected server's tool, or the symbol of the step's kind.
class StepIcon final : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 24;

    StepIcon(UiKit& kit, const HomeJobLive::Step& step, bool live, QWidget* parent = nullptr);

    enum class Shows { orb, logo, symbol };
    [[nodiscard]] Shows shows() const { return shows_; }
    // Another value of the step, for an icon made without the orb.
    void setStep(const HomeJobLive::Step& step);
    [[nodiscard]] ThinkingOrbs* orbs() const { return orbs_; }
    [[nodiscard]] QSize sizeHint() const override { return {side, side}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HomeJobLive::Step step_;
    Shows shows_;
    QString server_;
    ThinkingOrbs* orbs_ = nullptr;
};
