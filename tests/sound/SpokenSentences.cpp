/*
 * Builds test sounds as 16-bit mono samples at kRate. They include speech rendered by espeak-ng
 * and converted by sox, passages of sentences with pauses and known sentence bounds, three kinds
 * of noise, a chord bed rendered by sox, and mixes of two sounds. Levels are RMS in dB relative to
 * 32768. levelDbfs measures a level, and atSpeechLevel, noise and musicBed scale to a target
 * level, clamping every sample to the 16-bit range. The functions that run tools work in a
 * temporary folder that is deleted on return, and they report failure as empty samples with error
 * set.
 */
#include "SpokenSentences.h"

#include "ProgramRun.h"
#include "WavFixture.h"

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <random>

namespace corvantis::test {

namespace {

// Below this a sample counts as the quiet around the speech.
constexpr int kTrimBelow = 100;

} // namespace

// Quiet at both ends is cut off: samples with magnitude below kTrimBelow (100) are dropped from
// the start and the end, while quiet inside the speech stays.
Samples spokenSentence(const QString& text, QString* error)
{
    QTemporaryDir folder;
    if (!folder.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return {};
    }
    const QString spoken = folder.filePath(QStringLiteral("spoken.wav"));
    const QString resampled = folder.filePath(QStringLiteral("resampled.wav"));
    // The tools run one after the other, and sox runs only after espeak-ng succeeds. It rewrites
    // the file at kRate, with one channel and 16 bits.
    if (!runToEnd(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), spoken, text}, error)
        || !runToEnd(QStringLiteral("sox"),
                     {spoken, QStringLiteral("-r"), QString::number(kRate), QStringLiteral("-c"), QStringLiteral("1"),
                      QStringLiteral("-b"), QStringLiteral("16"), resampled},
                     error))
        return {};
    Samples sound = readSoundFile(resampled).samples;
    const auto loud = [](std::int16_t x) { return std::abs(int{x}) >= kTrimBelow; };
    const auto first = std::find_if(sound.begin(), sound.end(), loud);
    // base() of the reverse iterator points one past the last loud sample. For {0, 200, 50, 300,
    // 10} first is index 1 and last is index 4, giving {200, 50, 300}.
    const auto last = std::find_if(sound.rbegin(), sound.rend(), loud).base();
    // first >= last holds when no sample is loud, including an empty or all-quiet file.
    if (first >= last) {
        *error = QStringLiteral("espeak-ng said nothing");
        return {};
    }
    return Samples(first, last);
}

// begins and ends are sample indices into sound, and each end is exclusive. With leadMs 500 the
// first sentence begins at 22050. When pausesMs has fewer entries than sentences, value(i, 1000)
// gives the missing pauses 1000 ms each.
SpokenPassage spokenPassage(const QList<Samples>& sentences, const QList<int>& pausesMs, int leadMs)
{
    SpokenPassage passage;
    passage.sound = silence(leadMs);
    for (qsizetype i = 0; i < sentences.size(); ++i) {
        passage.begins.push_back(static_cast<std::int64_t>(passage.sound.size()));
        passage.sound.insert(passage.sound.end(), sentences[i].begin(), sentences[i].end());
        passage.ends.push_back(static_cast<std::int64_t>(passage.sound.size()));
        const Samples pause = silence(pausesMs.value(i, 1000));
        passage.sound.insert(passage.sound.end(), pause.begin(), pause.end());
    }
    return passage;
}

// The mean square is taken relative to full scale squared, so a constant 3277 gives about -20 dB.
// Empty or all-zero input gives the floor value -200 instead of log10(0).
double levelDbfs(const Samples& sound)
{
    double sum = 0;
    for (const std::int16_t x : sound)
        sum += static_cast<double>(x) * x;
    if (sound.empty() || sum <= 0)
        return -200.0;
    return 10.0 * std::log10(sum / static_cast<double>(sound.size()) / (32768.0 * 32768.0));
}

Samples atSpeechLevel(const Samples& sound, double dbfs)
{
    // 10 ms is 441 samples. Only whole frames are measured, but the trailing part frame is still
    // scaled with the rest.
    const std::size_t frame = static_cast<std::size_t>(samplesIn(10));
    double sum = 0;
    std::size_t counted = 0;
    for (std::size_t from = 0; from + frame <= sound.size(); from += frame) {
        const Samples part(sound.begin() + static_cast<std::ptrdiff_t>(from),
                           sound.begin() + static_cast<std::ptrdiff_t>(from + frame));
        // Frames below -50 dB are skipped, so the pauses between words do not pull the measured
        // speech level down.
        if (levelDbfs(part) < -50.0)
            continue;
        for (const std::int16_t x : part)
            sum += static_cast<double>(x) * x;
        counted += frame;
    }
    // When no frame is loud enough, there is no level to scale from, and the sound comes back
    // unchanged.
    if (counted == 0)
        return sound;
    const double now = 10.0 * std::log10(sum / static_cast<double>(counted) / (32768.0 * 32768.0));
    // The gain is a voltage ratio: speech measured at -30 dB with a target of -20 dB gives
    // 10^(10/20), about 3.16.
    const double gain = std::pow(10.0, (dbfs - now) / 20.0);
    Samples out(sound.size());
    std::transform(sound.begin(), sound.end(), out.begin(), [gain](std::int16_t x) {
        // Rounding is followed by clamping, so loud peaks clip at the 16-bit limits instead of
        // wrapping around.
        return static_cast<std::int16_t>(std::clamp(std::lround(x * gain), -32768L, 32767L));
    });
    return out;
}

Samples noise(Noise kind, std::int64_t count, double dbfs, unsigned seed)
{
    // A fixed seed makes each call with the same arguments return the same samples.
    std::mt19937 random(seed);
    std::normal_distribution<double> white(0.0, 1.0);
    // A negative count is treated as zero and yields empty output.
    std::vector<double> values(static_cast<std::size_t>(std::max<std::int64_t>(0, count)));
    // Pink: Paul Kellet's economy filter over white noise.
    double b0 = 0, b1 = 0, b2 = 0;
    std::size_t n = 0;
    for (double& value : values) {
        if (kind == Noise::Hum) {
            // Hum ignores the random generator: it is a 50 Hz sine counted from sample 0, so the
            // seed does not change it.
            value = std::sin(2.0 * 3.14159265358979 * 50.0 * static_cast<double>(n++) / kRate);
            continue;
        }
        const double w = white(random);
        if (kind == Noise::White) {
            value = w;
            continue;
        }
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        value = b0 + b1 + b2 + w * 0.1848;
    }
    double sum = 0;
    for (const double value : values)
        sum += value * value;
    // The gain brings the raw RMS to 32768·10^(dbfs/20), so -20 dB means an RMS of about 3277.
    // Clipping afterwards can only lower the level, which matters at high targets.
    const double rms = values.empty() ? 1.0 : std::sqrt(sum / static_cast<double>(values.size()));
    const double gain = 32768.0 * std::pow(10.0, dbfs / 20.0) / (rms > 0 ? rms : 1.0);
    Samples out(values.size());
    std::transform(values.begin(), values.end(), out.begin(), [gain](double value) {
        return static_cast<std::int16_t>(std::clamp(std::lround(value * gain), -32768L, 32767L));
    });
    return out;
}

Samples musicBed(std::int64_t count, double dbfs, QString* error)
{
    QTemporaryDir folder;
    if (!folder.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return {};
    }
    const QString chords = folder.filePath(QStringLiteral("chords.wav"));
    const QString bed = folder.filePath(QStringLiteral("bed.wav"));
    // One chord per effects chain, each in three channels (a note each).
    QStringList synth = {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(kRate), QStringLiteral("-b"),
                         QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("3"),    chords};
    const QList<QStringList> progression = {{QStringLiteral("C3"), QStringLiteral("E3"), QStringLiteral("G3")},
                                            {QStringLiteral("A2"), QStringLiteral("C3"), QStringLiteral("E3")},
                                            {QStringLiteral("F2"), QStringLiteral("A2"), QStringLiteral("C3")},
                                            {QStringLiteral("G2"), QStringLiteral("B2"), QStringLiteral("D3")}};
    // Chains after the first are separated by ":", and each chain's synth 1 adds one second of
    // three triangle notes, giving four seconds of chords.
    for (qsizetype i = 0; i < progression.size(); ++i) {
        if (i > 0)
            synth << QStringLiteral(":");
        synth << QStringLiteral("synth") << QStringLiteral("1");
        for (const QString& note : progression[i])
            synth << QStringLiteral("triangle") << note;
    }
    // The length is rounded up to whole seconds plus one, and the four-second progression is
    // repeated enough times to cover it. The size check below catches any output that still falls
    // short.
    const int seconds = static_cast<int>(count / kRate) + 1;
    if (!runToEnd(QStringLiteral("sox"), synth, error)
        || !runToEnd(QStringLiteral("sox"),
                     {chords, QStringLiteral("-c"), QStringLiteral("1"), bed, QStringLiteral("remix"),
                      QStringLiteral("-"), QStringLiteral("tremolo"), QStringLiteral("3"), QStringLiteral("40"),
                      QStringLiteral("repeat"), QString::number(seconds / 4 + 1)},
                     error))
        return {};
    Samples sound = readSoundFile(bed).samples;
    if (static_cast<std::int64_t>(sound.size()) < count) {
        *error = QStringLiteral("sox made too little music");
        return {};
    }
    sound.resize(static_cast<std::size_t>(count));
    // The level is measured after the cut to count samples, so the target holds for exactly the
    // part returned.
    const double gain = std::pow(10.0, (dbfs - levelDbfs(sound)) / 20.0);
    std::transform(sound.begin(), sound.end(), sound.begin(), [gain](std::int16_t x) {
        return static_cast<std::int16_t>(std::clamp(std::lround(x * gain), -32768L, 32767L));
    });
    return sound;
}

Samples mixed(const Samples& a, const Samples& b)
{
    Samples out(std::max(a.size(), b.size()));
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The sum is formed in long, so 30000 + 10000 becomes 40000 and is then clamped to 32767
        // instead of wrapping.
        const long sum = long{i < a.size() ? a[i] : std::int16_t{0}} + long{i < b.size() ? b[i] : std::int16_t{0}};
        out[i] = static_cast<std::int16_t>(std::clamp(sum, -32768L, 32767L));
    }
    return out;
}

} // namespace corvantis::test
