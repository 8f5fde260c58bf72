#pragma once

#include <QWidget>

// A fixed square that hosts a face redrawn every frame and lets every mouse event fall through to
// the views around and beneath it. Its size never depends on its content, so per-frame repaints
// stay inside it and never ask the surrounding layout for a new size.
class BotIsolated final : public QWidget {
    Q_OBJECT
public:
    BotIsolated(int size, QWidget* content, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* content() const { return content_; }
    // Replaces the content (the old one is deleted).
    void setContent(QWidget* content);
    void setSide(int size);

    [[nodiscard]] QSize sizeHint() const override { return {side_, side_}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content_ = nullptr;
    int side_ = 0;
};
