/*
 * Turns sample blocks into spectra and stereo cues. transform() windows a block into the FFT
 * input, runs the plan and scales the bins; magnitudes() and analyse() build on it for one
 * channel, while StereoBands::analyse() runs it once per channel and compares the bins band by
 * band. The FFT buffers are overwritten by each run, so results are copied out before the next
 * one.
 */
#include "Quorlith/VoiceCore/Input/FrequencyAnalyser.h"

#include <QJsonValue>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

// FFTW's planner is not thread-safe: every plan is made and destroyed under this lock.
std::mutex& plannerLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

QJsonObject DirectionCues::toJson() const { return {{QStringLiteral("level"), level}, {QStringLiteral("phase"), phase}}; }

std::optional<DirectionCues> DirectionCues::fromJson(const QJsonObject& object) {
    const QJsonValue level = object.value(QStringLiteral("level"));
    const QJsonValue phase = object.value(QStringLiteral("phase"));
    if (!level.isDouble() || !phase.isDouble()) return std::nullopt;
    return DirectionCues{level.toDouble(), phase.toDouble()};
}

// Features 0-12 are level differences and change sign. From 13 on, cosines sit at odd and sines at
// even indexes; negating an angle flips only its sine, so 30 degrees (0.87, 0.5) becomes (0.87,
// -0.5). Power, band power and coherence treat both channels alike and stay. Mirroring twice
// restores the frame.
void StereoFrame::mirror() {
    cues.level = -cues.level;
    cues.phase = -cues.phase;
    for (std::size_t i = 0; i < features.size(); ++i)
        if (i < 13 || (i >= 14 && i % 2 == 0)) features[i] = -features[i];
}

FrequencyAnalyser::FrequencyAnalyser(int fftSize) : n_(std::max(1, fftSize)) {
    window_.resize(std::size_t(n_));
    for (int j = 0; j < n_; ++j) {
        // Dividing by n_ and not n_ - 1 makes the window periodic: it starts at 0 and, for an even
        // size, reaches 1 at j = n_ / 2.
        const double x = double(j) / n_;
        window_[std::size_t(j)] = float(0.42 - 0.5 * std::cos(2 * std::numbers::pi * x) + 0.08 * std::cos(4 * std::numbers::pi * x));
    }
    smoothed_.assign(std::size_t(n_ / 2), 0.0f);
    const std::lock_guard<std::mutex> guard(plannerLock());
    in_ = fftwf_alloc_real(std::size_t(n_));
    auto* out = fftwf_alloc_complex(std::size_t(n_ / 2 + 1));
    out_ = out;
    // The plan is tied to these two buffers, so every block has to be copied into in_ first.
    // FFTW_ESTIMATE picks a plan without timing trial runs.
    plan_ = fftwf_plan_dft_r2c_1d(n_, in_, out, FFTW_ESTIMATE);
}

FrequencyAnalyser::~FrequencyAnalyser() {
    const std::lock_guard<std::mutex> guard(plannerLock());
    if (plan_) fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
    fftwf_free(in_);
    fftwf_free(out_);
}

void FrequencyAnalyser::transform(const float* block, std::vector<float>& re, std::vector<float>& im) {
    const std::size_t half = std::size_t(n_ / 2);
    re.assign(half, 0.0f);
    im.assign(half, 0.0f);
    // The outputs are already sized and zeroed here, so callers can index n_ / 2 bins even without
    // a transform.
    if (!plan_ || !block) return;
    for (int i = 0; i < n_; ++i) in_[i] = block[i] * window_[std::size_t(i)];
    fftwf_execute(static_cast<fftwf_plan>(plan_));
    const auto* out = static_cast<const fftwf_complex*>(out_);
    // With this scale and the window's mean of 0.42, a sine of amplitude 1 centred on a bin well
    // away from DC has magnitude 0.21. FFTW also writes bin N/2, which the loop leaves out.
    const float scale = 1.0f / float(n_);
    for (std::size_t k = 0; k < half; ++k) {
        re[k] = out[k][0] * scale;
        im[k] = k == 0 ? 0.0f : out[k][1] * scale;
    }
}

std::vector<float> FrequencyAnalyser::magnitudes(const float* block) {
    std::vector<float> re;
    std::vector<float> im;
    transform(block, re, im);
    std::vector<float> m(re.size());
    for (std::size_t k = 0; k < m.size(); ++k) m[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    return m;
}

// `block` must hold n_ samples, as the level loop reads them directly. The level comes from the
// raw block, before the window lowers its edges.
AnalysedBlock FrequencyAnalyser::analyse(const float* block, double rate) {
    AnalysedBlock result;
    float sum = 0;
    for (int i = 0; i < n_; ++i) sum += block[i] * block[i];
    result.level = double(std::sqrt(sum / float(n_)));
    const std::vector<float> m = magnitudes(block);
    result.spectrum.resize(m.size());
    for (std::size_t k = 0; k < m.size(); ++k) {
        // Half the distance is covered per call, whatever time lies between calls: a steady
        // magnitude m seen from rest gives 0.5m, 0.75m, then 0.875m.
        smoothed_[k] = 0.5f * m[k] + 0.5f * smoothed_[k];
        // The floor keeps the logarithm finite for silence. A smoothed magnitude of 0.001 is -60
        // dB and maps to 40 / 70, about 0.57.
        const double db = 20 * std::log10(std::max(double(smoothed_[k]), 1e-12));
        result.spectrum[k] = float(std::clamp((db + 100) / 70, 0.0, 1.0));
    }
    result.binWidth = rate / n_;
    return result;
}

StereoFrame StereoBands::analyse(FrequencyAnalyser& analyser, const float* left, const float* right, double rate) {
    using Complex = std::complex<double>;
    std::vector<float> aRe, aIm, bRe, bIm;
    analyser.transform(left, aRe, aIm);
    analyser.transform(right, bRe, bIm);
    const int n = analyser.fftSize();
    const double w = rate / n;
    // The tiny starting powers keep the ratios and logarithms below finite: a band silent on both
    // sides gives a level difference of 0 dB and a coherence of 0.
    std::vector<double> pa(13, 1e-24), pb(13, 1e-24);
    std::vector<Complex> x13(13), x6(6);
    double midA = 1e-24, midB = 1e-24, total = 1e-24;
    Complex cross;
    for (int k = 1; k < n / 2; ++k) {
        const double f = k * w;
        // 9000 is the top level edge and bins rise in frequency, so no later bin could belong to a
        // band.
        if (f >= 9000) break;
        const Complex a(aRe[std::size_t(k)], aIm[std::size_t(k)]);
        const Complex b(bRe[std::size_t(k)], bIm[std::size_t(k)]);
        const double powerA = std::norm(a);
        const double powerB = std::norm(b);
        // The angle of this product is the right phase minus the left. Summing the products before
        // taking an angle lets strong bins count for more and avoids averaging angles across the
        // 180 degree wrap.
        const Complex c = b * std::conj(a);
        if (f >= 1000 && f < 4000) {
            midA += powerA;
            midB += powerB;
        }
        if (f >= 300 && f <= 6000) total += powerA + powerB;
        if (f >= 200 && f < 700) cross += c;
        for (std::size_t j = 0; j + 1 < levelEdges.size(); ++j) {
            // Bands include their lower edge and exclude the upper, so a bin at exactly 250 Hz
            // counts once, in the second band.
            if (f >= levelEdges[j] && f < levelEdges[j + 1]) {
                pa[j] += powerA;
                pb[j] += powerB;
                x13[j] += c;
                break;
            }
        }
        for (std::size_t p = 0; p + 1 < phaseEdges.size(); ++p) {
            if (f >= phaseEdges[p] && f < phaseEdges[p + 1]) {
                x6[p] += c;
                break;
            }
        }
    }
    StereoFrame frame;
    frame.features.reserve(featureCount);
    for (std::size_t j = 0; j < 13; ++j) frame.features.push_back(10 * std::log10(pb[j] / pa[j]));
    for (std::size_t p = 0; p < 6; ++p) {
        // Dividing by the length leaves only the direction, as cosine and sine, so -179 and 179
        // degrees come out close together. A silent band gives (0, 0).
        const Complex unit = x6[p] / (std::abs(x6[p]) + 1e-24);
        frame.features.push_back(unit.real());
        frame.features.push_back(unit.imag());
    }
    frame.bandPower.resize(13);
    frame.coherence.resize(13);
    for (std::size_t j = 0; j < 13; ++j) {
        frame.bandPower[j] = 10 * std::log10(pa[j] + pb[j]);
        // Near 1 when the bins of a band share one phase and level relation, lower when their
        // products cancel. A band with a single audible bin gives 1 by itself; the minimum removes
        // rounding above 1.
        frame.coherence[j] = std::min(std::abs(x13[j]) / std::sqrt(pa[j] * pb[j]), 1.0);
    }
    frame.power = 10 * std::log10(total);
    frame.cues.level = 10 * std::log10(midB / midA);
    frame.cues.phase = std::atan2(cross.imag(), cross.real()) * 180 / std::numbers::pi;
    return frame;
}
