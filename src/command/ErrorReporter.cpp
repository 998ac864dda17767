/*
 * Runs callables inside try blocks: runReportingErrors reports the text of any escaped exception,
 * and ignoringErrors drops only std::exception failures.
 */
#include "command/ErrorReporter.h"

namespace corvantis {

void runReportingErrors(ErrorReporter& reporter, const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        reporter.report(QString::fromUtf8(error.what()));
    } catch (...) {
        // Non-standard throws carry no text.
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
