#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

// Image helpers the screens share: the chat shrinks the photos it attaches with resizedToFit and sends
// them as jpegData.
namespace ImageShims {
// The image scaled to fit the box, keeping its proportions and never enlarged: scale = min(1,
// maxWidth / max(1, width), maxHeight / max(1, height)). An empty image stays empty.
[[nodiscard]] QImage resizedToFit(const QImage& image, qreal maxWidth, qreal maxHeight);
// The image as JPEG at a quality from 0 to 1; nothing for an empty image or when encoding fails.
[[nodiscard]] std::optional<QByteArray> jpegData(const QImage& image, double quality);
}

// The content of the sheet that shows a computer's live screen (the chat and the computers page
// present it), at least 560 by 560.
[[nodiscard]] QWidget* makeLiveScreenSheetContent(QWidget* parent = nullptr);
