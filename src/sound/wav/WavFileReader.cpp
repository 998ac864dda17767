/*
 * Reads a WAV recording from a path, a byte array or any open QIODevice into a SampleStore, and
 * refuses anything but 16-bit PCM in the recording format by throwing a DeviceNotOpenError that
 * names the file. read checks the path and opens a QFile, and readBytes wraps the bytes in a
 * QBuffer. Both then go through readDevice, which first lets RiffLayout vet the chunk layout. It
 * then opens libsndfile over the device through the virtual I/O callbacks below and copies the
 * sound into the store in blocks.
 */
#include "sound/wav/WavFileReader.h"

#include "sound/contract/RecordingFormat.h"
#include "sound/contract/SoundDevice.h"
#include "sound/wav/RiffLayout.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <array>
#include <memory>

namespace corvantis {

namespace {

// Closes the handle whenever a SndfileHandle goes out of scope, also when refuse throws in the
// middle of a read, so no libsndfile handle outlives readDevice.
struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// Never returns, so each check that calls it ends the read there, and the code after it may assume
// the check passed.
[[noreturn]] void refuse(const QString& name, const QString& reason)
{
    throw DeviceNotOpenError(QStringLiteral("Cannot open \"%1\": %2").arg(QDir::toNativeSeparators(name), reason));
}

// Names only sizes that readDevice refuses; every subtype not listed is reported as compressed.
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

// libsndfile reads through these, so that a file, a buffer in memory or any
// other QIODevice can be read alike.
sf_count_t deviceLength(void* device)
{
    return static_cast<QIODevice*>(device)->size();
}

// Turns whence into an absolute position: offset -4 with SEEK_END on a 100-byte device seeks to
// 96. A negative target or a failed seek gives -1.
sf_count_t deviceSeek(sf_count_t offset, int whence, void* user)
{
    auto* device = static_cast<QIODevice*>(user);
    qint64 target = offset;
    if (whence == SEEK_CUR)
        target += device->pos();
    else if (whence == SEEK_END)
        target += device->size();
    if (target < 0 || !device->seek(target))
        return -1;
    return device->pos();
}

// A read error (-1 from QIODevice) is reported as 0 bytes read, just as at the end of the data.
sf_count_t deviceRead(void* out, sf_count_t count, void* device)
{
    const qint64 got = static_cast<QIODevice*>(device)->read(static_cast<char*>(out), count);
    return got < 0 ? 0 : got;
}

// The devices are only ever read, so a write reports nothing written.
sf_count_t deviceWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t deviceTell(void* device)
{
    return static_cast<QIODevice*>(device)->pos();
}

} // namespace

SampleStore WavFileReader::read(const QString& path)
{
    const QFileInfo info(path);
    // An empty path gets its own message, since refuse would have no name to quote.
    if (path.isEmpty())
        throw DeviceNotOpenError(QStringLiteral("Cannot open a recording: no file name given"));
    if (!info.exists())
        refuse(path, QStringLiteral("the file does not exist"));
    if (info.isDir())
        refuse(path, QStringLiteral("it is a folder, not a sound file"));
    // Anything that exists but is neither a folder nor a regular file, such as a device or a
    // socket, is refused here.
    if (!info.isFile())
        refuse(path, QStringLiteral("not a regular file"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(path, file.errorString());
    return readDevice(file, path);
}

SampleStore WavFileReader::readBytes(const QByteArray& bytes, const QString& name)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // Opened read-only so that readDevice sees it just like an opened file.
    buffer.open(QIODevice::ReadOnly);
    return readDevice(buffer, name);
}

SampleStore WavFileReader::readDevice(QIODevice& device, const QString& name)
{
    // Without this check RiffLayout would fail to read the 12-byte head and call an empty file
    // only "not a WAV file".
    if (device.size() == 0)
        refuse(name, QStringLiteral("the file is empty, not a WAV file"));
    // libsndfile is handed only files whose chunks it can walk in bounded time.
    if (const QString fault = RiffLayout::fault(device); !fault.isEmpty())
        refuse(name, fault);

    // The callbacks get &device as their user pointer, and libsndfile does every seek and read
    // through them.
    SF_VIRTUAL_IO io{deviceLength, deviceSeek, deviceRead, deviceWrite, deviceTell};
    SF_INFO format{};
    SndfileHandle sound(sf_open_virtual(&io, SFM_READ, &format, &device));
    if (!sound) {
        // With no handle, sf_error(nullptr) reports why the last open failed.
        const int error = sf_error(nullptr);
        if (error == SF_ERR_UNRECOGNISED_FORMAT)
            refuse(name, QStringLiteral("not a WAV file"));
        refuse(name, QStringLiteral("not a readable WAV file (%1)").arg(QString::fromUtf8(sf_error_number(error))));
    }

    const int container = format.format & SF_FORMAT_TYPEMASK;
    const int encoding = format.format & SF_FORMAT_SUBMASK;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX)
        refuse(name, QStringLiteral("not a WAV file"));
    if (encoding != SF_FORMAT_PCM_16)
        refuse(name, QStringLiteral("%1 sound, but recordings are 16-bit PCM").arg(describeEncoding(encoding)));
    if (format.channels != recording::kChannels)
        refuse(name, QStringLiteral("%1 channels, but recordings are mono").arg(format.channels));
    if (format.samplerate != recording::kSampleRate)
        refuse(name, QStringLiteral("%1 Hz, but recordings are 44100 Hz").arg(format.samplerate));
    // The frame count is checked before anything is decoded. The append check below still refuses
    // the file when the store keeps fewer samples than it was given.
    if (format.frames > recording::kMaxSamples)
        refuse(name, QStringLiteral("longer than the two hours a recording may last"));

    SampleStore samples;
    std::array<std::int16_t, 16384> chunk{};
    // Blocks of 16384 frames; the sound is mono here, so frames and samples are the same.
    for (;;) {
        const sf_count_t got = sf_readf_short(sound.get(), chunk.data(), static_cast<sf_count_t>(chunk.size()));
        if (got <= 0)
            break;
        if (samples.append(chunk.data(), got) < got)
            refuse(name, QStringLiteral("longer than the two hours a recording may last"));
    }
    // The loop also ends on a read error, and this is where it is told apart from the end of the
    // data.
    if (const int error = sf_error(sound.get()); error != SF_ERR_NO_ERROR)
        refuse(name,
               QStringLiteral("the sound data cannot be read (%1)").arg(QString::fromUtf8(sf_strerror(sound.get()))));
    return samples;
}

// Decodes the whole recording just to count it, and throws exactly as readBytes does.
std::int64_t WavFileReader::lengthOf(const QByteArray& bytes, const QString& name)
{
    return readBytes(bytes, name).size();
}

} // namespace corvantis
