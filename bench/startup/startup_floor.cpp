// The floor of the start-up benchmark: a bare Qt Widgets window with two
// buttons, started and timed exactly as the recorder is.
#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(new QPushButton(QStringLiteral("Record")));
    layout->addWidget(new QPushButton(QStringLiteral("Say")));
    window.show();
    return QApplication::exec();
}
