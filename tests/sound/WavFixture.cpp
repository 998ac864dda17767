/*
 * Writes mono 16-bit samples to a sound file through libsndfile, copying each sample onto every
 * channel, and reads a file back as its format, channel count, rate and first channel. A file that
 * cannot be opened for reading gives a result whose readable flag stays false and whose other
 * fields stay zero.
 */
#include "WavFixture.h"

#include <QFile>

#include <sndfile.h>

namespace corvantis::test {

bool writeSoundFile(const QString& path, const Samples& sound, int format, int channels, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    Samples frames;
    frames.reserve(sound.size() * static_cast<std::size_t>(channels));
    // Interleaves by repeating each sample once per channel, so with 2 channels the sound 5, 7
    // becomes 5, 5, 7, 7.
    for (std::int16_t sample : sound)
        frames.insert(frames.end(), static_cast<std::size_t>(channels), sample);
    // Counted in frames, not samples, because sf_writef_short writes whole frames.
    const auto count = static_cast<sf_count_t>(sound.size());
    const bool written = sf_writef_short(file, frames.data(), count) == count;
    // The file is closed even after a short write; success needs both the full write and the
    // close.
    return sf_close(file) == 0 && written;
}

bool writeWav(const QString& path, const Samples& sound)
{
    return writeSoundFile(path, sound, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

SoundFile readSoundFile(const QString& path)
{
    SoundFile result;
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return result;
    result.readable = true;
    result.format = info.format;
    result.channels = info.channels;
    result.rate = info.samplerate;
    Samples frames(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t got = sf_readf_short(file, frames.data(), info.frames);
    sf_close(file);
    // Only the frames actually read are kept, taking the first sample of each interleaved frame.
    for (sf_count_t i = 0; i < got; ++i)
        result.samples.push_back(frames[static_cast<std::size_t>(i * info.channels)]);
    return result;
}

} // namespace corvantis::test
