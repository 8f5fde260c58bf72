#include "Quorlith/Platform/ImageDecode.h"
#include "fuzz/FuzzSupport.h"

#include <QImage>
#include <QtGlobal>

// A picture from outside (an avatar, an attachment, a photo a person picked) decoded with its limit.
// The oracle: a picture is refused or takes no more than the limit; a small limit refuses what a large
// one would take, never the other way round.
namespace {

using FuzzSupport::broken;

void fail(const char* what) { broken("images", what); }

constexpr int limitMB = 4;

// The decoders' warnings (a refused canvas, a broken stream) are what they should say; a million of
// them in the log only slow the run.
const bool quiet = [] {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return true;
}();

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    // A photo is turned as its header says, a screen or a chat's picture kept as stored: both readings.
    const ImageDecode::Turn turn = size > 0 && (data[size - 1] & 1) ? ImageDecode::Turn::asStored : ImageDecode::Turn::upright;
    const QImage image = ImageDecode::fromBytes(bytes, limitMB, turn);
    if (image.isNull()) return 0;
    // Qt counts the limit in whole mebibytes of the picture's 32-bit pixels.
    if (qint64(image.width()) * image.height() * 4 > qint64(limitMB) * 1024 * 1024) fail("a picture past its limit was decoded");
    if (ImageDecode::fromBytes(bytes, ImageDecode::defaultLimitMB, turn).isNull()) fail("a larger limit refused what a smaller took");
    return 0;
}
