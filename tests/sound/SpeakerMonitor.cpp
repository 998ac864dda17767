#include "SpeakerMonitor.h"

#include <QFile>
#include <QFileInfo>
#include <QtCore/qtestsupport_core.h>

#include <cstring>

namespace corvantis::test {

namespace {

const QStringList kRawFormat = {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                QStringLiteral("--rate=44100"), QStringLiteral("--channels=1")};

// Listening: deliveries every 20 ms. A listener that falls behind loses
// nothing; the server keeps what it has not yet taken.
const QStringList kListening = kRawFormat + QStringList{QStringLiteral("--latency-msec=20")};

Samples samplesOf(const QByteArray& raw)
{
    Samples samples(static_cast<std::size_t>(raw.size()) / sizeof(std::int16_t));
    if (!samples.empty())
        std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(std::int16_t));
    return samples;
}

} // namespace

SpeakerMonitor::~SpeakerMonitor()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool SpeakerMonitor::start(QString* error)
{
    m_process.start(QStringLiteral("parecord"),
                    kListening + QStringList{QStringLiteral("-d"), QStringLiteral("speaker.monitor")});
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("parecord does not start: %1").arg(m_process.errorString());
        return false;
    }
    if (!QTest::qWaitFor([this] { return m_process.bytesAvailable() > 0 || m_process.state() != QProcess::Running; },
                         5000)
        || m_process.state() != QProcess::Running) {
        *error = QStringLiteral("parecord hears nothing on speaker.monitor: %1")
                     .arg(QString::fromLocal8Bit(m_process.readAllStandardError()));
        return false;
    }
    m_process.readAllStandardOutput(); // what came before the test acted
    m_heard.clear();
    return true;
}

Samples SpeakerMonitor::heardSoFar()
{
    while (m_process.waitForReadyRead(0)) {
    }
    m_heard += m_process.readAllStandardOutput();
    return samplesOf(m_heard);
}

Samples SpeakerMonitor::stop()
{
    m_heard += m_process.readAllStandardOutput();
    m_process.terminate();
    m_process.waitForFinished(3000);
    m_heard += m_process.readAllStandardOutput();
    return samplesOf(m_heard);
}

bool playIntoSpeaker(const Samples& sound, QString* error)
{
    QProcess pacat;
    const int playMs = static_cast<int>(static_cast<std::int64_t>(sound.size()) * 1000 / kRate);
    // The whole sound goes into the server before it starts to play (a
    // buffer longer than the sound; playing starts when pacat drains at the
    // end of its input). With a short buffer, a pacat held up on a busy
    // machine lets the stream run dry, and the speaker plays gaps of silence
    // into the middle of the sound, which the microphone then hears too.
    pacat.start(QStringLiteral("pacat"), QStringList{QStringLiteral("--playback")} + kRawFormat
                                             + QStringList{QStringLiteral("--latency-msec=%1").arg(playMs + 100),
                                                           QStringLiteral("-d"), QStringLiteral("speaker")});
    if (!pacat.waitForStarted(5000)) {
        *error = QStringLiteral("pacat does not start: %1").arg(pacat.errorString());
        return false;
    }
    pacat.write(reinterpret_cast<const char*>(sound.data()), static_cast<qint64>(sound.size() * sizeof(std::int16_t)));
    pacat.closeWriteChannel();
    // pacat drains its stream before it exits: then the sound was played.
    if (!QTest::qWaitFor([&] { return pacat.state() == QProcess::NotRunning; }, playMs + 10000)) {
        pacat.kill();
        pacat.waitForFinished(3000);
        *error = QStringLiteral("pacat did not finish playing");
        return false;
    }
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
    QFile::remove(m_file);
    m_process.start(QStringLiteral("parecord"),
                    kListening + QStringList{QStringLiteral("-d"), QStringLiteral("mic"), m_file});
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("parecord does not start: %1").arg(m_process.errorString());
        return false;
    }
    if (!QTest::qWaitFor([this] { return QFileInfo(m_file).size() > 0 || m_process.state() != QProcess::Running; },
                         5000)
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
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return samplesOf(file.readAll());
}

} // namespace corvantis::test
