/*
 * Reads a recording into a SampleStore by first checking the path with QFileInfo, then opening it
 * with QFile and handing the descriptor to libsndfile. Any file that is not 16-bit PCM mono 44100
 * Hz WAV is refused before any sound is read; the rest is copied in chunks. Every refusal goes
 * through refuse(), which throws EMCIDeviceError naming the file with native separators. The
 * libsndfile handle, declared after the QFile, is closed first on every return or throw, and the
 * QFile then closes the descriptor.
 */
#include "WavFileReader.h"

#include "SoundDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <array>
#include <memory>

namespace corvantis {

namespace {

// The deleter lets SndfileHandle call sf_close on every way out of read(), the throws from
// refuse() included.
struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

[[noreturn]] void refuse(const QString& path, const QString& reason)
{
    throw EMCIDeviceError(QStringLiteral("Cannot open \"%1\": %2").arg(QDir::toNativeSeparators(path), reason));
}

// Words for the encoding named in a refusal: signed and unsigned 8-bit both read as "8-bit", and
// any subtype not listed is called compressed.
QString describeEncoding(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return QStringLiteral("8-bit");
    case SF_FORMAT_PCM_24:
        return QStringLiteral("24-bit");
    case SF_FORMAT_PCM_32:
        return QStringLiteral("32-bit");
    case SF_FORMAT_FLOAT:
        return QStringLiteral("32-bit floating-point");
    case SF_FORMAT_DOUBLE:
        return QStringLiteral("64-bit floating-point");
    default:
        return QStringLiteral("compressed");
    }
}

} // namespace

SampleStore WavFileReader::read(const QString& path)
{
    const QFileInfo info(path);
    // An empty path has no name to show, so it gets its own message instead of going through
    // refuse().
    if (path.isEmpty())
        throw EMCIDeviceError(QStringLiteral("Cannot open a recording: no file name given"));
    if (!info.exists())
        refuse(path, QStringLiteral("the file does not exist"));
    if (info.isDir())
        refuse(path, QStringLiteral("it is a folder, not a sound file"));
    if (info.size() == 0)
        refuse(path, QStringLiteral("the file is empty, not a WAV file"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(path, file.errorString());

    SF_INFO format{};
    // With SF_FALSE, libsndfile leaves the descriptor open for the QFile to close.
    SndfileHandle sound(sf_open_fd(file.handle(), SFM_READ, &format, SF_FALSE));
    if (!sound) {
        // With no handle to ask, sf_error(nullptr) gives the error of the failed open.
        const int error = sf_error(nullptr);
        if (error == SF_ERR_UNRECOGNISED_FORMAT)
            refuse(path, QStringLiteral("not a WAV file"));
        refuse(path, QStringLiteral("not a readable WAV file (%1)").arg(QString::fromUtf8(sf_error_number(error))));
    }

    // The format word holds the container in its type bits and the sample encoding in its subtype
    // bits, and each is checked on its own.
    const int container = format.format & SF_FORMAT_TYPEMASK;
    const int encoding = format.format & SF_FORMAT_SUBMASK;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX)
        refuse(path, QStringLiteral("not a WAV file"));
    if (encoding != SF_FORMAT_PCM_16)
        refuse(path, QStringLiteral("%1 sound, but recordings are 16-bit PCM").arg(describeEncoding(encoding)));
    if (format.channels != 1)
        refuse(path, QStringLiteral("%1 channels, but recordings are mono").arg(format.channels));
    if (format.samplerate != 44100)
        refuse(path, QStringLiteral("%1 Hz, but recordings are 44100 Hz").arg(format.samplerate));
    // The header's frame count is checked before reading, and the loop checks again against the
    // samples actually appended.
    if (format.frames > kMaxSamples)
        refuse(path, QStringLiteral("longer than the two hours a recording may last"));

    SampleStore samples;
    // The file is mono, so each frame is one sample and a read of 16384 frames fills the array
    // exactly.
    std::array<std::int16_t, 16384> chunk{};
    for (;;) {
        const sf_count_t got = sf_readf_short(sound.get(), chunk.data(), static_cast<sf_count_t>(chunk.size()));
        // A count of zero or less ends the loop both at the end of the data and on a failed read;
        // the check after the loop tells the two apart.
        if (got <= 0)
            break;
        samples.append(chunk.data(), got);
        // For example, kMaxSamples is 44100 × 3600 × 2 = 317,520,000, so the read that takes the
        // store past that stops the load.
        if (samples.size() > kMaxSamples)
            refuse(path, QStringLiteral("longer than the two hours a recording may last"));
    }
    if (const int error = sf_error(sound.get()); error != SF_ERR_NO_ERROR)
        refuse(path, QStringLiteral("the sound data cannot be read (%1)").arg(QString::fromUtf8(sf_strerror(sound.get()))));
    return samples;
}

} // namespace corvantis
