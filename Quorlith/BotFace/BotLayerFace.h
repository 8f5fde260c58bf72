#pragma once

#include "Quorlith/BotFace/BotLayerView.h"

#include <QWidget>

// The layer face as a view of its own: a square of the input's size, centred in its frame, holding
// the layer host view that plays the face. Clicks pass through to the views around it.
class BotLayerFace final : public QWidget {
    Q_OBJECT
public:
    explicit BotLayerFace(UiKit& kit, QWidget* parent = nullptr);

    void setInput(const BotLayerInput& input);
    [[nodiscard]] BotLayerView* view() const { return view_; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    BotLayerView* view_;
    double size_ = 0;
};
