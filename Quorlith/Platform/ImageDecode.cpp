#include "Quorlith/Platform/ImageDecode.h"

#include <QBuffer>
#include <QImageReader>

namespace ImageDecode {

QImage fromBytes(const QByteArray& bytes, int limitMB) {
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(limitMB);
    return reader.read();
}

}
