#pragma once

#include "Quorlith/Wire/ChatRecords.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QLIconButton;

// One file attached to the next message: a 56 px picture when it is an image, else a chip with its
// name, and a round remove button overhanging the top-right corner ("Remove " and the name).
//
//        +--------+ (x)    the button's 32 px target sits 10 px right of and 10 px above the corner
//        | 56x56  |
//        +--------+
class AttachmentThumb final : public QWidget {
    Q_OBJECT
public:
    AttachmentThumb(AskTurnBody::File file, std::function<void()> remove, QWidget* parent = nullptr);

    // The picture of a file whose type begins with "image" (case-sensitive) and whose data is valid
    // standard Base64 that makes an image; none otherwise.
    [[nodiscard]] static std::optional<QImage> previewImage(const AskTurnBody::File& file);

    [[nodiscard]] const AskTurnBody::File& file() const { return file_; }
    [[nodiscard]] bool showsImage() const { return image_.has_value(); }
    [[nodiscard]] QLIconButton* removeButton() const { return remove_; }
    [[nodiscard]] QSize sizeHint() const override;

    static constexpr int side = 56;
    static constexpr int overhang = 10;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QRectF previewRect() const;

    AskTurnBody::File file_;
    std::optional<QImage> image_;
    QLIconButton* remove_ = nullptr;
};
