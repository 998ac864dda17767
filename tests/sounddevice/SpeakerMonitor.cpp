/*
 * Drives the PulseAudio command-line tools to play into and record from test devices, exchanging
 * raw 16-bit mono samples over pipes or a file. SpeakerMonitor runs parecord on the speaker's
 * monitor and returns what it heard on stop(). playIntoSpeaker() pipes samples into pacat and
 * waits until they have played. MicrophoneReference records the mic into a file and reads it back
 * on stop(). Each recorder must be started before the sound it should catch and stopped after.
 */
#include "SpeakerMonitor.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstring>

namespace corvantis::test {

namespace {

// Every tool gets the same format, so the bytes read back decode as the samples that were written.
const QStringList kRawFormat = {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"),
                                QStringLiteral("--latency-msec=20")};

// Lets the event loop run (so the device under test keeps polling) until
// done() holds or the time is up.
template <typename Done> bool spinUntil(Done done, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    // Each pass runs a nested event loop for about 2 ms, so that timers and process output are
    // handled before done() is checked again.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace

SpeakerMonitor::~SpeakerMonitor()
{
    // A recorder still running when its owner goes away is killed, with up to 3 s to exit.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool SpeakerMonitor::start(QString* error)
{
    m_process.start(QStringLiteral("parecord"),
                    kRawFormat + QStringList{QStringLiteral("-d"), QStringLiteral("speaker.monitor")});
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("parecord does not start: %1").arg(m_process.errorString());
        return false;
    }
    // parecord exiting before any bytes arrive ends the wait early, and that exit is reported as a
    // failure.
    if (!spinUntil([this] { return m_process.bytesAvailable() > 0 || m_process.state() != QProcess::Running; }, 5000)
        || m_process.state() != QProcess::Running) {
        *error = QStringLiteral("parecord hears nothing on speaker.monitor: %1")
                     .arg(QString::fromLocal8Bit(m_process.readAllStandardError()));
        return false;
    }
    m_process.readAllStandardOutput(); // what came before the test acted
    return true;
}

Samples SpeakerMonitor::stop()
{
    // Output already buffered is taken before terminate(), and whatever parecord flushes while
    // exiting is appended.
    QByteArray raw = m_process.readAllStandardOutput();
    m_process.terminate();
    m_process.waitForFinished(3000);
    raw += m_process.readAllStandardOutput();
    // An odd trailing byte is dropped: 1001 bytes give 500 samples.
    Samples samples(static_cast<std::size_t>(raw.size()) / sizeof(std::int16_t));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(std::int16_t));
    return samples;
}

bool playIntoSpeaker(const Samples& sound, QString* error)
{
    QProcess pacat;
    pacat.start(QStringLiteral("pacat"), QStringList{QStringLiteral("--playback")} + kRawFormat
                                             + QStringList{QStringLiteral("-d"), QStringLiteral("speaker")});
    if (!pacat.waitForStarted(5000)) {
        *error = QStringLiteral("pacat does not start: %1").arg(pacat.errorString());
        return false;
    }
    pacat.write(reinterpret_cast<const char*>(sound.data()), static_cast<qint64>(sound.size() * sizeof(std::int16_t)));
    // Closing the write channel gives pacat end of input, so it drains and exits.
    pacat.closeWriteChannel();
    // pacat drains its stream before it exits: then the sound was played.
    const int playMs = static_cast<int>(static_cast<std::int64_t>(sound.size()) * 1000 / kRate);
    if (!spinUntil([&] { return pacat.state() == QProcess::NotRunning; }, playMs + 10000)) {
        pacat.kill();
        pacat.waitForFinished(3000);
        *error = QStringLiteral("pacat did not finish playing");
        return false;
    }
    // A crash or a nonzero exit code counts as a failed playback, with pacat's stderr as the
    // reason.
    if (pacat.exitStatus() != QProcess::NormalExit || pacat.exitCode() != 0) {
        *error = QStringLiteral("pacat failed: %1").arg(QString::fromLocal8Bit(pacat.readAllStandardError()));
        return false;
    }
    return true;
}

MicrophoneReference::~MicrophoneReference()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool MicrophoneReference::start(QString* error)
{
    // A file left from an earlier run is removed so that a size above zero proves this recording
    // has started.
    QFile::remove(m_file);
    m_process.start(QStringLiteral("parecord"),
                    kRawFormat + QStringList{QStringLiteral("-d"), QStringLiteral("mic"), m_file});
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("parecord does not start: %1").arg(m_process.errorString());
        return false;
    }
    if (!spinUntil([this] { return QFileInfo(m_file).size() > 0 || m_process.state() != QProcess::Running; }, 5000)
        || m_process.state() != QProcess::Running) {
        *error = QStringLiteral("parecord hears nothing on mic: %1")
                     .arg(QString::fromLocal8Bit(m_process.readAllStandardError()));
        return false;
    }
    return true;
}

Samples MicrophoneReference::stop()
{
    m_process.terminate();
    m_process.waitForFinished(5000);
    QFile file(m_file);
    // A file that cannot be opened yields no samples rather than an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray raw = file.readAll();
    Samples samples(static_cast<std::size_t>(raw.size()) / sizeof(std::int16_t));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(std::int16_t));
    return samples;
}

} // namespace corvantis::test
