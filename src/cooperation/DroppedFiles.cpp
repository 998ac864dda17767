/*
 * While drops are accepted, the main window's events pass through this filter, so drag and drop
 * events are answered here. A drag is accepted only when its URLs include a local file with a
 * path, and a drop opens the first such file in the video player.
 */
#include "cooperation/DroppedFiles.h"

#include "cooperation/VideoPlayer.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace corvantis {

DroppedFiles::DroppedFiles(QWidget& window, VideoPlayer& player, QObject* parent)
    : QObject(parent),
      window_(window),
      player_(player)
{
}

DroppedFiles::~DroppedFiles()
{
    // The filter is installed only while accepting, so only then is there one to remove.
    if (accepting_)
        window_.removeEventFilter(this);
}

void DroppedFiles::accept(bool on)
{
    // Repeating the current setting does nothing, so the filter is never installed twice.
    if (on == accepting_)
        return;
    accepting_ = on;
    window_.setAcceptDrops(on);
    if (on)
        window_.installEventFilter(this);
    else
        window_.removeEventFilter(this);
}

QString DroppedFiles::firstLocalFile(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return url.toLocalFile();
    }
    return {};
}

void DroppedFiles::openDroppedFiles(const QList<QUrl>& urls)
{
    const QString file = firstLocalFile(urls);
    if (!file.isEmpty())
        player_.open(file);
}

bool DroppedFiles::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &window_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const QMimeData* data = drag->mimeData();
        if (data && !firstLocalFile(data->urls()).isEmpty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        // Returning true ends the window's own handling of the drag, whether it was accepted or
        // not.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QMimeData* data = drop->mimeData();
        if (data)
            openDroppedFiles(data->urls());
        // Accepted even when no local file was found; in that case nothing opens.
        drop->acceptProposedAction();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace corvantis
