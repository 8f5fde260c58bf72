#include "Quorlith/Platform/ImageDecode.h"

#include <QBuffer>
#include <QImageReader>

namespace ImageDecode {

QImage fromBytes(const QByteArray& bytes, int limitMB, Turn turn) {
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(turn == Turn::upright);
    reader.setAllocationLimit(limitMB);
    return reader.read();
}

}
