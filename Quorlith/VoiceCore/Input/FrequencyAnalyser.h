#pragma once

#include <QJsonObject>
#include <QList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Where a voice comes from, from a left and a right block of the same instants: the level of the right
// channel over the left in 1-4 kHz (dB; positive: louder on the right) and the phase of the right
// relative to the left in 200-700 Hz (degrees, -180 to 180).
// As JSON: an object with the numbers "level" and "phase".
struct DirectionCues {
    double level = 0;
    double phase = 0;
    friend bool operator==(const DirectionCues&, const DirectionCues&) = default;

    [[nodiscard]] QJsonObject toJson() const;
    // None when either key is missing or not a number.
    [[nodiscard]] static std::optional<DirectionCues> fromJson(const QJsonObject& object);
};

// The stereo picture of one pair of blocks.
struct StereoFrame {
    DirectionCues cues;
    // 0-12: the level difference of each level band in dB; 13-24: a (cosine, sine) pair of the phase
    // difference in each of the six phase bands.
    std::vector<double> features;
    double power = 0;                 // both channels in 300-6000 Hz, dB
    std::vector<double> bandPower;    // both channels per level band, dB
    std::vector<double> coherence;    // per level band, 0 to 1

    // Exchanges the roles of left and right.
    void mirror();
    friend bool operator==(const StereoFrame&, const StereoFrame&) = default;
};

// One analysed mono block: its RMS level, the smoothed magnitude spectrum mapped to 0-1 (N/2 values,
// -100 dB and below 0, -30 dB and above 1) and the width of a bin in Hz.
struct AnalysedBlock {
    double level = 0;
    std::vector<float> spectrum;
    double binWidth = 0;
};

// The spectrum of blocks of N samples (a power of two): a periodic Blackman window, a real FFT scaled so
// that bin k is DFT[k] / N of the windowed block, and a running smoothing of the magnitudes. It keeps
// state and shares its FFT buffers, so callers hold `lock` around every analysis.
class FrequencyAnalyser {
public:
    explicit FrequencyAnalyser(int fftSize = 1024);
    ~FrequencyAnalyser();
    FrequencyAnalyser(const FrequencyAnalyser&) = delete;
    FrequencyAnalyser& operator=(const FrequencyAnalyser&) = delete;

    [[nodiscard]] int fftSize() const { return n_; }
    // Bins 0 .. N/2-1 of a block of at least N samples (fewer are padded with silence); bin 0 is the
    // DC term alone.
    void transform(const float* block, std::vector<float>& re, std::vector<float>& im);
    [[nodiscard]] std::vector<float> magnitudes(const float* block);
    // Advances the smoothing.
    [[nodiscard]] AnalysedBlock analyse(const float* block, double rate);

    std::mutex lock;

private:
    int n_;
    std::vector<float> window_;
    std::vector<float> smoothed_;
    float* in_ = nullptr;
    void* out_ = nullptr;  // fftwf_complex[N/2 + 1]
    void* plan_ = nullptr;
};

// The stereo analysis over an analyser's transform.
namespace StereoBands {
// The thirteen level bands (edges in Hz) and the six phase bands.
inline const std::vector<double> levelEdges = {150, 250, 400, 600, 800, 1000, 1300, 1700, 2200, 2800, 3500, 4500, 6000, 9000};
inline const std::vector<double> phaseEdges = {150, 300, 500, 800, 1200, 1800, 2700};
constexpr int featureCount = 25;

// `left` and `right` hold at least N samples each, of the same instants. The analyser's smoothing is
// not touched.
[[nodiscard]] StereoFrame analyse(FrequencyAnalyser& analyser, const float* left, const float* right, double rate);
}  // namespace StereoBands
