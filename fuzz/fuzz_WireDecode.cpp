#include "fuzz/WireDecodeAll.h"

#include <cstddef>
#include <cstdint>

// libFuzzer entry: every input goes to every wire decoder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WireFuzz::decodeAll(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
