#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <functional>

class QPainter;
class QSizeF;

// The part images every rig of the kit shares, by key; emptied when a new image arrives while it
// holds more than 400. GUI thread only. A memo of the kit's own drawings: an image depends on its key
// alone, so one table for the kit can never show one face's state in another.
class BotPartImages final {
public:
    static constexpr int flushAbove = 400;
    using Render = std::function<void(QPainter& painter, const QSizeF& frame)>;

    BotPartImages() = default;
    BotPartImages(const BotPartImages&) = delete;
    BotPartImages& operator=(const BotPartImages&) = delete;

    // The key of an image: prefix "." ⌊10 w⌋ "." ⌊10 h⌋ "." scale text ("2.0").
    [[nodiscard]] static QString key(const QString& prefix, const QSizeF& frame, double scale);
    // The cached image, or one rendered at 2 × scale (a null image is not cached).
    [[nodiscard]] QImage image(const QString& key, const QSizeF& frame, double scale, const Render& render);
    [[nodiscard]] int count() const { return int(images_.size()); }
    [[nodiscard]] bool contains(const QString& key) const { return images_.contains(key); }

private:
    QHash<QString, QImage> images_;
};
