#include "Quorlith/Shell/PlatformShims.h"

#include "Quorlith/Computers/ComputerLiveView.h"
#include "Quorlith/Stores/AccountSession.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace ImageShims {

QImage resizedToFit(const QImage& image, qreal maxWidth, qreal maxHeight) {
    const qreal widthRatio = maxWidth / std::max<qreal>(1, image.width());
    const qreal heightRatio = maxHeight / std::max<qreal>(1, image.height());
    const qreal scale = std::min({qreal(1), widthRatio, heightRatio});
    if (image.isNull()) return image;
    if (scale >= 1) return image.copy();
    const QSize size(std::max(0, int(std::lround(image.width() * scale))),
                     std::max(0, int(std::lround(image.height() * scale))));
    if (size.isEmpty()) return {};
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<QByteArray> jpegData(const QImage& image, double quality) {
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(std::clamp(int(std::lround(quality * 100)), 0, 100));
    if (!writer.write(image) || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

}

QWidget* makeLiveScreenSheetContent(AccountSession& account, std::function<QWidget*(QWidget* parent)> machinesPage,
                                    QWidget* parent) {
    auto* view = new ComputerLiveView(account.api(), account.model(), account.frames(), std::move(machinesPage), {}, nullptr, parent);
    view->setMinimumSize(560, 560);
    return view;
}
