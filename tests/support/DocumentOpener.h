#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace corvantis::test {

// Stands in for the desktop's document opener through Qt's own hook
// (QDesktopServices::setUrlHandler for "file"): notes each URL opened.
class DocumentOpener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace corvantis::test
