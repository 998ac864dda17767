// The window's commands and their handlers: the built program binds a
// handler to every command it defines except the words for the states, and
// runs no command that the definitions do not name.

#include "TestWindow.h"
#include "app/CommandDefinitions.h"
#include "command/CommandTable.h"

#include <QStringList>
#include <QTest>

#include <algorithm>

using namespace corvantis;
using corvantis::test::TestWindow;

class CommandHandlersTest : public QObject {
    Q_OBJECT
private slots:
    void everyCommandIsDefinedAndHandled();
};

namespace {

QStringList namesOf(const CommandTable& table)
{
    QStringList names;
    for (const Command* command : table.commands())
        names << command->name();
    return names;
}

} // namespace

void CommandHandlersTest::everyCommandIsDefinedAndHandled()
{
    TestWindow w;
    CommandTable& table = w.program().commandTable();

    // A handler that makes its own command shows up as a name the
    // definitions do not have; the table order is the defined order.
    CommandTable defined;
    defineCommands(defined);
    QCOMPARE(namesOf(table), namesOf(defined));

    const auto textOnly = textOnlyCommands(w.commands());
    QStringList withoutHandler;
    QStringList textsWithHandler;
    for (const Command* command : table.commands()) {
        const bool carriesTexts = std::find(textOnly.begin(), textOnly.end(), command) != textOnly.end();
        if (carriesTexts && command->hasHandler())
            textsWithHandler << command->name();
        if (!carriesTexts && !command->hasHandler())
            withoutHandler << command->name();
    }
    QVERIFY2(withoutHandler.isEmpty(), qPrintable(QStringLiteral("no handler: ") + withoutHandler.join(u' ')));
    QVERIFY2(textsWithHandler.isEmpty(),
             qPrintable(QStringLiteral("texts only, with a handler: ") + textsWithHandler.join(u' ')));
}

QTEST_MAIN(CommandHandlersTest)
#include "tst_commandhandlers.moc"
