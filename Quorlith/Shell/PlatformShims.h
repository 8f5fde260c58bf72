#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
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

class AccountSession;

// The content of the sheet that shows a computer's live screen (the chat and the computers page
// present it), at least 560 by 560, for the account's service and frame cache. `machinesPage` makes
// the Computer screen that "Machines and runs" pushes inside the sheet (none: a placeholder).
[[nodiscard]] QWidget* makeLiveScreenSheetContent(AccountSession& account,
                                                  std::function<QWidget*(QWidget* parent)> machinesPage = {},
                                                  QWidget* parent = nullptr);
