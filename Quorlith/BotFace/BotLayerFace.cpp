#include "Quorlith/BotFace/BotLayerFace.h"

#include <cmath>

BotLayerFace::BotLayerFace(UiKit& kit, QWidget* parent) : QWidget(parent), view_(new BotLayerView(kit, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BotLayerFace::setInput(const BotLayerInput& input) {
    if (size_ != input.size) {
        size_ = input.size;
        updateGeometry();
        place();
    }
    view_->apply(input);
}

QSize BotLayerFace::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

void BotLayerFace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// The layer view takes the whole frame and centres the rig in it, so parts that stick out of the
// face's square (antenna, halo, hops) still show where the frame has room.
void BotLayerFace::place() { view_->setGeometry(rect()); }
