#include "Quorlith/BotFace/BotIsolated.h"

BotIsolated::BotIsolated(int size, QWidget* content, QWidget* parent) : QWidget(parent), side_(size) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(side_, side_);
    setContent(content);
}

void BotIsolated::setContent(QWidget* content) {
    if (content_ == content) return;
    delete content_;
    content_ = content;
    if (content_) {
        content_->setParent(this);
        content_->setAttribute(Qt::WA_TransparentForMouseEvents);
        content_->setGeometry(rect());
        content_->show();
    }
}

void BotIsolated::setSide(int size) {
    if (size == side_) return;
    side_ = size;
    setFixedSize(side_, side_);
}

void BotIsolated::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(rect());
}
