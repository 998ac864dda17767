#include "ErrorReporter.h"

#include <QMessageBox>

namespace corvantis {

void MessageBoxErrorReporter::report(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title_, text,
                    QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void runReportingErrors(ErrorReporter& reporter, const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        reporter.report(QString::fromUtf8(error.what()));
    } catch (...) {
        reporter.report(QStringLiteral("Unknown error"));
    }
}

void ignoringErrors(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception&) {
    }
}

} // namespace corvantis
