#include "Quorlith/Service/ServerEvents.h"
#include "fuzz/FuzzSupport.h"

// The service's event stream, as the bytes arrive. The oracle: the events do not depend on how the
// stream was cut into reads. The last byte of the input chooses the cuts: the whole body at once, one
// byte at a time, and reads of a length drawn from that byte.
namespace {

QList<ServerEvent> parsed(const QByteArray& body, qsizetype step) {
    ServerEventParser parser;
    QList<ServerEvent> out;
    for (qsizetype at = 0; at < body.size(); at += step) parser.feed(body.mid(at, step), out);
    parser.finish(out);
    return out;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray body = FuzzSupport::bytes(data, size - 1);
    const qsizetype step = 1 + data[size - 1] % 7;
    const QList<ServerEvent> whole = parsed(body, qMax<qsizetype>(1, body.size()));
    if (parsed(body, step) != whole) FuzzSupport::broken("server events", "the events depend on how the reads were cut");
    if (body.size() <= 4096 && parsed(body, 1) != whole)
        FuzzSupport::broken("server events", "the events read byte by byte differ");
    return 0;
}
