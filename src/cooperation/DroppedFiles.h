#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class QWidget;

namespace corvantis {

class VideoPlayer;

// Files dropped onto the main window: the first local file among them is
// opened in the video player; the others are ignored. Only file:// URLs of
// local files count.
class DroppedFiles : public QObject {
    Q_OBJECT
public:
    DroppedFiles(QWidget& window, VideoPlayer& player, QObject* parent = nullptr);
    ~DroppedFiles() override;

    // Starts or stops accepting drops on the window.
    void accept(bool on);
    bool isAccepting() const { return accepting_; }

    // A drop of these URLs onto the window.
    void openDroppedFiles(const QList<QUrl>& urls);

    // The first local file among the URLs; empty when there is none.
    static QString firstLocalFile(const QList<QUrl>& urls);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    VideoPlayer& player_;
    bool accepting_ = false;
};

} // namespace corvantis
