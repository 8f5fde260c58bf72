#pragma once

// 16-bit mono PCM in a RIFF/WAVE container, as the stand-in's voice samples are sent (the decode tests
// build their samples the same way).

#include <QByteArray>
#include <QtGlobal>
#include <cmath>

namespace WaveFile {

inline void appendLE(QByteArray& out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xFF));
}

// One sample, -1…1, as 16-bit little-endian PCM.
inline void appendSample(QByteArray& pcm, double value) {
    appendLE(pcm, quint32(quint16(qint16(std::lround(value * 32767)))), 2);
}

inline QByteArray mono16(const QByteArray& pcm, int rate) {
    QByteArray wave("RIFF");
    appendLE(wave, quint32(36 + pcm.size()), 4);
    wave.append("WAVEfmt ");
    appendLE(wave, 16, 4);
    appendLE(wave, 1, 2);  // PCM
    appendLE(wave, 1, 2);  // mono
    appendLE(wave, quint32(rate), 4);
    appendLE(wave, quint32(rate * 2), 4);
    appendLE(wave, 2, 2);
    appendLE(wave, 16, 2);
    wave.append("data");
    appendLE(wave, quint32(pcm.size()), 4);
    wave.append(pcm);
    return wave;
}

}  // namespace WaveFile
