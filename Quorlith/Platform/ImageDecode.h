#pragma once

#include <QByteArray>
#include <QImage>

// Decoding a picture that came from outside (a file a person picked, an answer's bytes). The header
// of a picture may claim any canvas: past the limit it is refused before its pixels are allocated.
namespace ImageDecode {

// The largest picture, in MiB of decoded pixels, a caller without a rule of its own accepts.
inline constexpr int defaultLimitMB = 64;

// Whether a picture is turned as its header says (a photo) or kept as its pixels are stored.
enum class Turn { upright, asStored };

// The picture in `bytes`; a null image when it does not decode or would take more than `limitMB`.
[[nodiscard]] QImage fromBytes(const QByteArray& bytes, int limitMB = defaultLimitMB, Turn turn = Turn::upright);

}
