// The help page: it explains every key of the README's table, its in-page
// links and its images resolve, and the build puts a copy with the images
// embedded where the program's F1 looks for it.

#include "TestFiles.h"
#include "common/FileLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace corvantis;

namespace {

using corvantis::test::readFile;

const QString kSourcePage = QStringLiteral(CORVANTIS_SOURCE_DIR "/docs/help/corvantis.html");

QString readText(const QString& path)
{
    return QString::fromUtf8(readFile(path));
}

// The text of the page with its tags removed and its entities decoded, with
// runs of white space made one space: what a reader sees.
QString visibleText(const QString& html)
{
    QString text = html;
    // Style blocks go first because CSS sits between tags rather than inside one and would
    // otherwise count as visible text. The match is greedy, so with two style blocks everything
    // from the first opening tag to the last closing tag is removed.
    text.remove(QRegularExpression(QStringLiteral("<style.*</style>"), QRegularExpression::DotMatchesEverythingOption));
    // Each tag becomes a space rather than nothing, so "a<br>b" reads "a b" and not "ab"; the
    // extra spaces are collapsed at the end.
    text.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // &amp; is decoded last so that "&amp;lt;" yields the literal "&lt;" the reader sees, not "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.simplified();
}

// The first cells of the table under "## Keys and mouse" in the README.
QStringList readmeKeys()
{
    const QStringList lines = readText(QStringLiteral(CORVANTIS_SOURCE_DIR "/README.md")).split(QLatin1Char('\n'));
    QStringList keys;
    bool inSection = false;
    bool headerSeen = false;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("## "))) {
            // Any "## " heading switches the section, so the next heading after "## Keys and
            // mouse" ends it.
            inSection = line.trimmed() == QStringLiteral("## Keys and mouse");
            continue;
        }
        if (!inSection || !line.startsWith(QLatin1Char('|')))
            continue;
        // The leading pipe leaves an empty first piece, so the first cell is at index 1. For
        // example, "| Ctrl+S | Save |" gives "", " Ctrl+S ", " Save ", "", and trimming gives
        // "Ctrl+S". value() yields an empty string for a row with no cell.
        const QStringList cells = line.split(QLatin1Char('|'));
        const QString first = cells.value(1).trimmed();
        // headerSeen is set once for the whole README, so only the first table row in the section
        // is treated as the header.
        if (!headerSeen) { // the header row, then the separator row
            headerSeen = true;
            continue;
        }
        if (first.startsWith(QStringLiteral("---")))
            continue;
        keys.append(first);
    }
    return keys;
}

QStringList attributeValues(const QString& html, const QString& attribute)
{
    QStringList values;
    // Only double-quoted values are caught. Because "-" is a word boundary, "id" also matches
    // inside "data-id".
    const QRegularExpression pattern(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(attribute));
    for (auto it = pattern.globalMatch(html); it.hasNext();)
        values.append(it.next().captured(1));
    return values;
}

} // namespace

class HelpPageTest : public QObject {
    Q_OBJECT

private slots:
    void explainsEveryKeyOfTheReadme_data()
    {
        QTest::addColumn<QString>("key");
        const QStringList keys = readmeKeys();
        // Without this floor, a renamed heading would yield no rows and the data-driven test would
        // pass with nothing checked.
        QVERIFY2(keys.size() >= 10, "the README's keys table was not found");
        for (const QString& key : keys)
            QTest::newRow(qPrintable(key)) << key;
    }

    void explainsEveryKeyOfTheReadme()
    {
        QFETCH(QString, key);
        // The key must appear as a plain substring of the decoded text, so markup inside the page
        // may split it only at tags that become spaces.
        QVERIFY2(visibleText(readText(kSourcePage)).contains(key), qPrintable(key));
    }

    void explainsTheMainTopics_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* text : {"Ctrl+S",
                                 "Alt+S",
                                 "Ctrl+Alt+T",
                                 "PageDown",
                                 "001.wav",
                                 "Right press on \"S\"",
                                 "Middle button in any program",
                                 "Right button in any program",
                                 "MiddleClickForCorvantis",
                                 "RightClickForCorvantis",
                                 "Translate interface...",
                                 "End my take when I stop speaking",
                                 "HandsFree=true",
                                 "corvantis-message TFormCorvantis 1024",
                                 "GNOME",
                                 "KDE Plasma",
                                 "Xfce",
                                 "pavucontrol",
                                 "PipeWire",
                                 "PulseAudio",
                                 "Wayland",
                                 "vlc",
                                 "mpv"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }

    void explainsTheMainTopics()
    {
        QFETCH(QString, text);
        QVERIFY2(visibleText(readText(kSourcePage)).contains(text), qPrintable(text));
    }

    void linksAndImagesResolve()
    {
        const QString html = readText(kSourcePage);
        QVERIFY(!html.isEmpty());
        const QStringList ids = attributeValues(html, QStringLiteral("id"));
        // The set drops duplicates, so equal sizes mean every id is unique and each "#" link names
        // at most one place.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        const QDir folder = QFileInfo(kSourcePage).dir();

        const QStringList links = attributeValues(html, QStringLiteral("href"));
        QVERIFY(!links.isEmpty());
        for (const QString& link : links) {
            // A scheme separator would mean the link needs a network to open.
            QVERIFY2(!link.contains(QStringLiteral("://")), qPrintable(link + " needs the network"));
            // "#name" links must match a collected id. Other links are resolved against the page's
            // folder with any fragment cut off, so "other.html#x" checks that "other.html" exists.
            if (link.startsWith(QLatin1Char('#')))
                QVERIFY2(ids.contains(link.mid(1)), qPrintable(link + " names no part of the page"));
            else
                QVERIFY2(QFileInfo(folder.filePath(link.section(QLatin1Char('#'), 0, 0))).isFile(), qPrintable(link));
        }

        const QStringList images = attributeValues(html, QStringLiteral("src"));
        // The source page holds exactly three images.
        QCOMPARE(images.size(), 3);
        for (const QString& image : images) {
            // A colon would mean a scheme such as "data:" or "http:", not a file beside the page.
            QVERIFY2(!image.contains(QLatin1Char(':')), qPrintable(image + " is not a file beside the page"));
            // Each image must begin with the PNG file signature.
            QVERIFY2(readFile(folder.filePath(image)).startsWith("\x89PNG\r\n\x1a\n"), qPrintable(image));
        }
    }

    // The copy in the build tree is the page with its screenshots inside:
    // the same text, and images that are the screenshots byte for byte.
    void buildPutsThePageWhereF1LooksWithItsImagesInside()
    {
        FileLocations locations;
        // The locations are computed as for the program in the build tree, so helpFile is the file
        // that F1 opens there.
        computeProgramLocations(locations, QStringLiteral(CORVANTIS_BIN_DIR "/corvantis"));
        computeDataLocations(locations);
        const QString built = readText(locations.helpFile);
        QVERIFY2(!built.isEmpty(), qPrintable(locations.helpFile));

        const QString source = readText(kSourcePage);
        const QStringList sourceImages = attributeValues(source, QStringLiteral("src"));
        const QStringList builtImages = attributeValues(built, QStringLiteral("src"));
        // The images are paired by position, so the build must keep their order and count.
        QCOMPARE(builtImages.size(), sourceImages.size());
        const QDir folder = QFileInfo(kSourcePage).dir();
        for (qsizetype i = 0; i < builtImages.size(); ++i) {
            const QString prefix = QStringLiteral("data:image/png;base64,");
            QVERIFY2(builtImages[i].startsWith(prefix), qPrintable(builtImages[i].left(40)));
            // Decoding the base64 after the data prefix must give back exactly the bytes of the
            // source screenshot.
            QCOMPARE(QByteArray::fromBase64(builtImages[i].mid(prefix.size()).toLatin1()),
                     readFile(folder.filePath(sourceImages[i])));
        }
        QString sourceWithout = source;
        QString builtWithout = built;
        const QRegularExpression image(QStringLiteral("src=\"[^\"]*\""));
        // replace() edits in place, hence the copies above. Once every src attribute is blanked in
        // both, any remaining difference lies outside the images.
        QCOMPARE(builtWithout.replace(image, QString()), sourceWithout.replace(image, QString()));
    }
};

// The tests run with a core application only, with no window system needed.
QTEST_GUILESS_MAIN(HelpPageTest)
#include "tst_helppage.moc"
