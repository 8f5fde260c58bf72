#include "Quorlith/ChatScreen/AttachmentThumb.h"

#include "Quorlith/Design/IconButton.h"

AttachmentThumb::AttachmentThumb(AskTurnBody::File file, std::function<void()> remove, QWidget* parent)
    : QWidget(parent), file_(std::move(file)) { Q_UNUSED(remove); }
std::optional<QImage> AttachmentThumb::previewImage(const AskTurnBody::File&) { return std::nullopt; }
QSize AttachmentThumb::sizeHint() const { return {side + overhang, side + overhang}; }
void AttachmentThumb::paintEvent(QPaintEvent*) {}
void AttachmentThumb::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }
QRectF AttachmentThumb::previewRect() const { return {}; }
