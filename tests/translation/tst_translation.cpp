// The translation commands on the real main window (its command table and
// panels as the program builds them), and on a fixture window that holds
// every other kind of translatable component.

#include "FormatBytes.h"
#include "TestFiles.h"
#include "TestWindow.h"
#include "app/PopupMenus.h"
#include "command/CommandTable.h"
#include "command/ErrorReporter.h"
#include "common/FileLocations.h"
#include "translation/ComponentWalk.h"
#include "translation/ProfileFile.h"
#include "translation/RadioGroup.h"
#include "translation/ShippedTranslations.h"
#include "translation/TranslationCommands.h"
#include "translation/TranslationLanguage.h"
#include "translation/WindowTranslation.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace corvantis;
using corvantis::test::readFile;
using corvantis::test::utf16leLines;
using corvantis::test::writeFile;

namespace {

// What English.txt of the main window holds, line by line.
const QStringList kEnglishTemplate = {
    "[FormCorvantis_Captions]",
    "Record1=Record",
    "Say1=Say",
    "Stop1=Stop",
    "Save1=Save...",
    "MirandelOrPastovaneNextSentence0=Mirandel or Pastovane next sentence",
    "Exit1=Exit",
    "More1=More",
    "Microphone1=Microphone",
    "About1=About",
    "Help1=Help",
    "TranslateInterface0=Translate interface...",
    "Pause1=P",
    "Pause000=Pause",
    "MiddleButtonInAnyProgram0=Middle button in any program",
    "RightButtonInAnyProgram0=Right button in any program",
    "Save0=S",
    "PausePlayers0=Pause players while I repeat",
    "HearOriginal0=Hear the original before my take",
    "PauseAtSentenceEnd0=Stop the players at the end of each sentence",
    "HandsFree0=End my take when I stop speaking",
    "StateIdle0=Idle",
    "StateRecording0=Recording",
    "StateSaying0=Saying",
    "StatePaused0=Paused",
    "PauseButtonName0=Pause",
    "SaveButtonName0=Save",
    "StateNoSound0=No sound",
    "HearOriginalAgain0=Hear the original again",
    "HearTakeAgain0=Hear my take again",
    "NoOriginal0=There is no original for this take. Tick \"Hear the original before my take\" under More, play the "
    "sentence, then record.",
    "[FormCorvantis_Hints]",
    "Record1=Enter",
    "Say1=Enter",
    "Pause1=Pause",
    "MiddleButtonInAnyProgram0=Middle button in any program",
    "RightButtonInAnyProgram0=Right button in any program",
    "Save0=Save as the next numbered file. Right button: save and play",
    "StateIdle0=Idle: nothing is recorded or played",
    "StateRecording0=Recording: Enter stops and plays it back",
    "StateSaying0=Saying: the recording is played back",
    "StatePaused0=Paused: press the pause button or Ctrl+Enter to go on",
    "StateNoSound0=No sound comes from the microphone: is it muted or switched off?",
};

// The four translation commands by name; the rig enables each once its handlers exist, and the
// fixture window adds commands of the same names.
const char* const kTranslationCommands[] = {"AcMakeTranslationEnglish0", "AcTranslateFromTranslationCurrent0",
                                            "TranslateInterface0", "AcMakeTranslationNew0"};

// The open dialog, answered by the test; it remembers what it was asked and
// the process's current directory at that moment.
class ScriptedFileDialogs : public FileDialogs {
public:
    // Records the request and the current directory, then returns answer as it stands; an empty
    // answer acts as a cancelled dialog.
    std::optional<QString> chooseFileToOpen(const FileDialogRequest& request) override
    {
        requests.append(request);
        currentDirectories.append(QDir::currentPath());
        return answer;
    }
    // The save dialog is never answered here: it always comes back cancelled.
    std::optional<QString> chooseFileToSave(const FileDialogRequest&) override { return std::nullopt; }

    // Set by each test before a command that opens the dialog; reset() makes the next dialog
    // cancel.
    std::optional<QString> answer;
    // One entry per dialog shown, in order; currentDirectories holds the directory of the same
    // dialog at the same index.
    QList<FileDialogRequest> requests;
    QStringList currentDirectories;
};

// The program's main window with the translation commands bound to it.
class MainWindowRig {
public:
    // translation_ is built from window and dialogs, which are declared before it and so are
    // constructed first; declaring translation_ above them would hand it objects not yet built.
    MainWindowRig()
        : translation_(TranslationCommands::boundTo(window.commands()), window.window(), window.program().locations(),
                       window.shell, dialogs)
    {
        // The window ran its creation before these handlers existed, and a
        // command run without a handler is disabled by that run.
        for (const char* name : kTranslationCommands)
            window.command(name).setEnabled(true);
        // Start from a data folder without translations.
        QDir(locations().dataFolder).removeRecursively();
    }

    // These locations are used with a trailing separator: file names are appended straight to
    // them, and dataFolderThatCannotBeCreated chops one character off dataFolder to name its
    // parent entry.
    const FileLocations& locations() { return window.program().locations(); }
    QString translationNew() { return locations().translationsFolder + QStringLiteral("TranslationNew.txt"); }
    // Runs a command as the program does: an error is reported, not thrown.
    void run(const char* name)
    {
        // Errors end up in window.reporter.errors, which the tests compare with the exact messages
        // they expect.
        runReportingErrors(window.reporter, [&] { window.command(name).execute(); });
    }
    // Writes the lines as UTF-16LE to the current translation file, making its folder first;
    // returns the path, or an empty string when the write fails.
    QString currentFrom(const QStringList& lines)
    {
        QDir().mkpath(locations().translationsFolder);
        const QString path = locations().currentTranslationFile;
        return writeFile(path, utf16leLines(lines)) ? path : QString();
    }

    test::TestWindow window;
    ScriptedFileDialogs dialogs;

private:
    // Holds the handlers bound to the window's commands for as long as the rig lives.
    TranslationCommands translation_;
};

// A window with each kind of component besides actions: a panel, a tab
// control with two sheets (a label and a group box with a radio button on the
// first), combo boxes, radio groups and labels; and its own command table.
class FixtureWindow : public QWidget {
public:
    // Each kind the walk looks for appears at least once, along with components that must not come
    // out of it. A nameless label and a plain button are in no list below. A blank label, an empty
    // combo box and a command without texts are walked but not exported.
    FixtureWindow()
    {
        setObjectName(QStringLiteral("FormFixture"));
        auto named = [](QWidget* widget, const char* name) {
            widget->setObjectName(QString::fromLatin1(name));
            return widget;
        };
        pnTop = named(new QWidget(this), "pnTop");
        // A panel's caption is kept in a dynamic property under kPanelCaptionProperty, and export
        // reads it from there as pnTop=Top.
        pnTop->setProperty(ComponentTexts::kPanelCaptionProperty, QStringLiteral("Top"));
        pnTop->setToolTip(QStringLiteral("Top hint"));

        tcPages = static_cast<QTabWidget*>(named(new QTabWidget(this), "tcPages"));
        // Made without a parent; addTab places it under the tab control, and the walk reaches it
        // right after tcPages.
        tsFirst = named(new QWidget, "tsFirst");
        tcPages->addTab(tsFirst, QStringLiteral("First"));
        // lbTitle and gbOptions sit on the first sheet and rbFast inside the group box, so the
        // walk lists them before tsSecond.
        lbTitle = static_cast<QLabel*>(named(new QLabel(QStringLiteral("Title"), tsFirst), "lbTitle"));
        lbTitle->setToolTip(QStringLiteral("Title hint"));
        gbOptions = static_cast<QGroupBox*>(named(new QGroupBox(QStringLiteral("Options"), tsFirst), "gbOptions"));
        rbFast = static_cast<QRadioButton*>(named(new QRadioButton(QStringLiteral("Fast"), gbOptions), "rbFast"));
        tsSecond = named(new QWidget, "tsSecond");
        tcPages->addTab(tsSecond, QStringLiteral("Second"));
        // The second sheet stays current; applied texts must not change that.
        tcPages->setCurrentIndex(1);

        cmbSpeed = static_cast<QComboBox*>(named(new QComboBox(this), "cmbSpeed"));
        cmbSpeed->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // Index 2 is the selection that applying renamed lines must keep.
        cmbSpeed->setCurrentIndex(2);
        cmbBlank = static_cast<QComboBox*>(named(new QComboBox(this), "cmbBlank"));
        // One empty item is exported as "cmbBlank=/", because each line is followed by a slash,
        // even an empty one.
        cmbBlank->addItem(QString());
        // No items and no pointer kept: walked, but with nothing to write.
        named(new QComboBox(this), "cmbEmpty");

        rgSpeed = static_cast<RadioGroup*>(named(new RadioGroup(this), "rgSpeed"));
        rgSpeed->setTitle(QStringLiteral("Speed"));
        // Export writes the title first and then the items, each followed by a slash:
        // "rgSpeed=Speed/Slow/Fast/".
        rgSpeed->setItems({QStringLiteral("Slow"), QStringLiteral("Fast")});
        rgSpeed->setCurrentIndex(1);
        // Neither title nor items: exported as "rgEmpty=/", the empty title with its slash.
        rgEmpty = static_cast<RadioGroup*>(named(new RadioGroup(this), "rgEmpty"));

        // Only blanks: walked, but it gets no entry in the export.
        named(new QLabel(QStringLiteral(" \t "), this), "lbSpaces");
        // The leading blank is part of the text and is exported as it stands.
        lbLead = static_cast<QLabel*>(named(new QLabel(QStringLiteral(" lead"), this), "lbLead"));
        // No object name, so this label appears in no list; BtPlain below is missing from them
        // too.
        new QLabel(QStringLiteral("nameless"), this);
        named(new QPushButton(QStringLiteral("Button"), this), "BtPlain");

        // The walk lists commands after every widget, in the order they are added to this table.
        commands = new CommandTable(this);
        const auto add = [this](const char* name) -> Command& { return *commands->add(QString::fromLatin1(name)); };
        // Bound is emplaced here, once commands exists to take the four commands from; each add
        // returns the command it made.
        translationCommands.emplace(
            TranslationCommands::Bound{.makeEnglish = add("AcMakeTranslationEnglish0"),
                                       .applyCurrent = add("AcTranslateFromTranslationCurrent0"),
                                       .translateInterface = add("TranslateInterface0"),
                                       .makeNew = add("AcMakeTranslationNew0")});
        // Go1 has a caption and a hint and so an entry in both sections; Quiet1 has neither and is
        // exported nowhere, yet a hint applied to it is taken.
        Command* go = commands->add(QStringLiteral("Go1"));
        go->setCaption(QStringLiteral("Go"));
        go->setHint(QStringLiteral("Go!"));
        commands->add(QStringLiteral("Quiet1"));
    }

    QWidget* pnTop;
    QTabWidget* tcPages;
    QWidget* tsFirst;
    QLabel* lbTitle;
    QGroupBox* gbOptions;
    QRadioButton* rbFast;
    QWidget* tsSecond;
    QComboBox* cmbSpeed;
    QComboBox* cmbBlank;
    RadioGroup* rgSpeed;
    RadioGroup* rgEmpty;
    QLabel* lbLead;
    CommandTable* commands;
    // Filled in the constructor; failedExportLeavesThePreviousFile binds TranslationCommands to
    // it.
    std::optional<TranslationCommands::Bound> translationCommands;
};

// What the fixture window exports, in the order of its components.
const QStringList kFixtureExport = {
    "[FormFixture_Captions]",
    "pnTop=Top",
    "tcPages=First/Second/",
    "tsFirst=First",
    "lbTitle=Title",
    "gbOptions=Options",
    "rbFast=Fast",
    "tsSecond=Second",
    "cmbSpeed=a/b/c/",
    "cmbBlank=/",
    "rgSpeed=Speed/Slow/Fast/",
    "rgEmpty=/",
    "lbLead= lead",
    "Go1=Go",
    "[FormFixture_Hints]",
    "pnTop=Top hint",
    "lbTitle=Title hint",
    "Go1=Go!",
};

} // namespace

class TranslationTest : public QObject {
    Q_OBJECT
private slots:
    void englishTemplateOfTheMainWindow();
    void dataFolderThatCannotBeCreated();
    void translationNewAccumulatesAndIsOpened();
    void failedExportLeavesThePreviousFile();
    void currentTranslationAppliesToCommandsAndPanels();
    void missingOrUnreadableCurrentChangesNothing();
    void translateInterfaceCopiesAndApplies();
    void choosingATranslationLeavesTheSaveFolder();
    void stateWordsAreTranslated();
    void templateOverATooLargeFileSaysWhy_data();
    void templateOverATooLargeFileSaysWhy();
    void translateInterfaceFailures();
    void dialogKeepsItsChoiceWhenTheFolderIsGone();

    void fixtureKindsAreFoundInEitherOrder();
    void fixtureExportsEveryKind();
    void fixtureAppliesEveryKind();
    void listValues_data();
    void listValues();

    void shippedTranslationsMatchTheTemplate();
    void languageOfATranslation_data();
    void languageOfATranslation();
    void qtTextsFollowTheChosenTranslation();
    void qtTextsKeepTheLanguageAtTheNextStart();
    void shippedTranslationsNeverReplaceTheUsersFiles();

    // QtTest calls cleanup after each test function; it puts the process's current directory back
    // to the build folder, which choosingATranslationLeavesTheSaveFolder moves.
    void cleanup() { QDir::setCurrent(QString::fromUtf8(CORVANTIS_BIN_DIR)); }
};

void TranslationTest::englishTemplateOfTheMainWindow()
{
    MainWindowRig rig;
    rig.run("AcMakeTranslationEnglish0");
    QCOMPARE(rig.window.reporter.errors, QStringList());
    // English.txt must hold exactly kEnglishTemplate, as UTF-16LE lines each followed by CR LF.
    QCOMPARE(readFile(rig.locations().englishTranslationFile), utf16leLines(kEnglishTemplate));
    // Written whole through a temporary file, which is gone.
    QCOMPARE(QDir(rig.locations().translationsFolder).entryList(QDir::Files | QDir::Hidden),
             QStringList{"English.txt"});
}

void TranslationTest::dataFolderThatCannotBeCreated()
{
    MainWindowRig rig;
    const QString dataFolder = rig.locations().dataFolder;
    // The data folder's path without its final separator names a plain file here, so the folder
    // cannot be made, and the export fails with the system's "Not a directory".
    const QString blocker = dataFolder.chopped(1);
    QVERIFY(writeFile(blocker, "not a folder"));
    rig.run("AcMakeTranslationEnglish0");
    QCOMPARE(rig.window.reporter.errors,
             QStringList{"Cannot create file \"" + rig.locations().englishTranslationFile + "\". Not a directory"});
    // The file in the way keeps its bytes.
    QCOMPARE(readFile(blocker), QByteArray("not a folder"));
    // Removed so that the data folder can be created again.
    QFile::remove(blocker);
}

void TranslationTest::translationNewAccumulatesAndIsOpened()
{
    MainWindowRig rig;
    const QString path = rig.translationNew();
    QDir().mkpath(rig.locations().translationsFolder);
    // An entry of an earlier export that this window no longer writes stays;
    // a read-only file is made writable and written.
    QVERIFY(writeFile(path, utf16leLines({"[FormCorvantis_Captions]", "Gone1=Old", "Record1=Stale"})));
    // Owner read only: the export must make the file writable before it can write it.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
    rig.run("AcMakeTranslationNew0");
    // A second run finds the first run's output and must leave it as it was.
    rig.run("AcMakeTranslationNew0");
    QCOMPARE(rig.window.reporter.errors, QStringList());
    // Traced: the earlier file had Gone1 before Record1. Record1 keeps its place and takes the
    // current "Record", Gone1 stays, and the rest of the template follows in order, so the result
    // is the template with Gone1 at index 1.
    QStringList expected = kEnglishTemplate;
    expected.insert(1, QStringLiteral("Gone1=Old"));
    QCOMPARE(readFile(path), utf16leLines(expected));
    QVERIFY(QFile::permissions(path) & QFile::WriteOwner);
    // Each run opens the file in the shell, once per run.
    QCOMPARE(rig.window.shell.documents, (QStringList{path, path}));

    // After a translation is applied, the export holds the texts in force.
    rig.currentFrom({"[FormCorvantis_Captions]", "Record1=Aufnahme"});
    rig.run("AcTranslateFromTranslationCurrent0");
    // Removed so that the export writes from scratch and the check sees only the texts in force.
    QFile::remove(path);
    rig.run("AcMakeTranslationNew0");
    expected = kEnglishTemplate;
    // Index 1 is Record1 in the template, the only line the applied translation changed.
    expected[1] = QStringLiteral("Record1=Aufnahme");
    QCOMPARE(readFile(path), utf16leLines(expected));
}

void TranslationTest::templateOverATooLargeFileSaysWhy_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("refused");
    // Exactly 1024 * 1024 bytes is read and written over; one byte more is refused.
    QTest::newRow("1 MiB: read and written") << qsizetype(1024 * 1024) << false;
    QTest::newRow("a byte more: refused, and said why") << qsizetype(1024 * 1024 + 1) << true;
}

void TranslationTest::templateOverATooLargeFileSaysWhy()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, refused);
    MainWindowRig rig;
    // Run first so that the translations folder is there for the file written below.
    rig.run("AcMakeTranslationEnglish0");
    const QString path = rig.locations().translationsFolder + QStringLiteral("TranslationNew.txt");
    // Comment lines of a file that someone let grow.
    QByteArray before(size, ';');
    // Every 80th byte, from index 79, is a line break, making lines of 79 semicolons while size
    // stays exact.
    for (qsizetype i = 79; i < size; i += 80)
        before[i] = '\n';
    QVERIFY(writeFile(path, before));

    rig.run("AcMakeTranslationNew0");
    if (refused) {
        QCOMPARE(rig.window.reporter.errors,
                 QStringList{"\"" + path
                             + "\" is larger than 1 MiB, the most a translation file may hold. Move it away or make "
                               "it smaller, then try again."});
        // A refused file keeps its bytes and is not opened.
        QCOMPARE(readFile(path), before);
        QCOMPARE(rig.window.shell.documents, QStringList());
    } else {
        QCOMPARE(rig.window.reporter.errors, QStringList());
        // Accepted, the file is written and opened once.
        QCOMPARE(rig.window.shell.documents, QStringList{path});
    }
}

void TranslationTest::failedExportLeavesThePreviousFile()
{
    FixtureWindow window;
    // The writer refuses a line break in a value, so this label makes the whole export fail.
    window.lbTitle->setText(QStringLiteral("two\nlines"));
    QTemporaryDir program;
    FileLocations locations;
    // The program's locations are worked out for a program path inside a temporary folder.
    computeProgramLocations(locations, program.filePath(QStringLiteral("corvantis")));
    computeDataLocations(locations);
    test::RecordingShell shell;
    ScriptedFileDialogs dialogs;
    // The fixture's own four commands get the handlers, so makeNew below exports the fixture
    // window.
    TranslationCommands translation(*window.translationCommands, window, locations, shell, dialogs);
    QDir().mkpath(locations.translationsFolder);
    const QString path = translation.translationNewFile();
    const QByteArray before = utf16leLines({"[FormFixture_Captions]", "pnTop=Earlier"});
    QVERIFY(writeFile(path, before));

    test::RecordingErrorReporter reporter;
    runReportingErrors(reporter, [&] { window.translationCommands->makeNew.execute(); });
    // The message names the file. Its earlier bytes stay, no temporary file is left beside it, and
    // nothing is opened.
    QCOMPARE(reporter.errors, QStringList{"Unable to write to " + path});
    QCOMPARE(readFile(path), before);
    QCOMPARE(QDir(locations.translationsFolder).entryList(QDir::Files | QDir::Hidden),
             QStringList{"TranslationNew.txt"});
    QCOMPARE(shell.documents, QStringList());
}

void TranslationTest::currentTranslationAppliesToCommandsAndPanels()
{
    MainWindowRig rig;
    // Record1 sets a caption, Say1 is empty in both sections, PnMain is missing from the template,
    // Save0 holds 3000 characters and Stop1 sets only a hint.
    rig.currentFrom({"[FormCorvantis_Captions]", "Record1=Aufnahme", "Say1=", "PnMain= Panel ",
                     "Save0=" + QString(3000, QLatin1Char('s')), "[FormCorvantis_Hints]", "Stop1=Stopp", "Say1="});
    rig.run("AcTranslateFromTranslationCurrent0");
    QCOMPARE(rig.window.reporter.errors, QStringList());

    QCOMPARE(rig.window.commands().record.caption(), QStringLiteral("Aufnahme"));
    // The button shows the command's caption, so the new caption must reach it too.
    auto* record = rig.window.window().findChild<QPushButton*>(QStringLiteral("BtRecord"));
    QVERIFY(record);
    QCOMPARE(record->text(), QStringLiteral("Aufnahme"));
    // Only the caption was given for Record1; its hint stays the template's.
    QCOMPARE(rig.window.commands().record.hint(), QStringLiteral("Enter"));
    // An empty value is no value.
    QCOMPARE(rig.window.commands().say.caption(), QStringLiteral("Say"));
    QCOMPARE(rig.window.commands().say.hint(), QStringLiteral("Enter"));
    // Components the template does not list take their entries as well.
    auto* pnMain = rig.window.window().findChild<QWidget*>(QStringLiteral("PnMain"));
    // The blanks around the value are kept.
    QCOMPARE(pnMain->property(ComponentTexts::kPanelCaptionProperty).toString(), QStringLiteral(" Panel "));
    QCOMPARE(rig.window.commands().stop.hint(), QStringLiteral("Stopp"));
    // Save0 is the quick-save command's entry; its 3000 characters are read as 2047, the reader's
    // cap.
    QCOMPARE(rig.window.commands().quickSave.caption(), QString(2047, QLatin1Char('s')));
}

void TranslationTest::missingOrUnreadableCurrentChangesNothing()
{
    MainWindowRig rig;
    // First run: there is no Current.txt at all.
    rig.run("AcTranslateFromTranslationCurrent0");
    QDir().mkpath(rig.locations().currentTranslationFile); // a folder in its place
    rig.run("AcTranslateFromTranslationCurrent0");
    // Neither case is reported, and the captions stay as they were.
    QCOMPARE(rig.window.reporter.errors, QStringList());
    QCOMPARE(rig.window.commands().record.caption(), QStringLiteral("Record"));
}

void TranslationTest::translateInterfaceCopiesAndApplies()
{
    MainWindowRig rig;
    rig.run("AcMakeTranslationEnglish0");
    const QString folder = rig.locations().translationsFolder;
    const QString chosen = folder + QStringLiteral("Deutsch.txt");
    // UTF-8 with its mark, the last line without a break.
    QVERIFY(writeFile(chosen, "\xEF\xBB\xBF[FormCorvantis_Captions]\nRecord1=Aufnahme\r\nSay1=H\xC3\xB6ren"));

    rig.dialogs.answer = chosen;
    rig.run("TranslateInterface0");
    QCOMPARE(rig.window.reporter.errors, QStringList());
    QCOMPARE(rig.dialogs.requests.size(), 1);
    const FileDialogRequest& request = rig.dialogs.requests.constFirst();
    // The dialog's filters, suffix and start folder; with nothing chosen before, no file name is
    // proposed.
    QCOMPARE(request.nameFilters, (QStringList{"txt, ini (*.txt *.ini)", "* (*)"}));
    QCOMPARE(request.defaultSuffix, QStringLiteral("txt"));
    QCOMPARE(request.folder, folder);
    QCOMPARE(request.fileName, QString());

    // The chosen file is copied into Current.txt, rewritten as UTF-16LE with CR LF, and then
    // applied.
    QCOMPARE(readFile(rig.locations().currentTranslationFile),
             utf16leLines({"[FormCorvantis_Captions]", "Record1=Aufnahme", "Say1=Hören"}));
    QCOMPARE(rig.window.commands().record.caption(), QStringLiteral("Aufnahme"));
    QCOMPARE(rig.window.commands().say.caption(), QStringLiteral("Hören"));

    // Choosing the template sets its texts back, and choosing Current.txt
    // itself rewrites it unchanged.
    rig.dialogs.answer = rig.locations().englishTranslationFile;
    rig.run("TranslateInterface0");
    QCOMPARE(rig.window.commands().record.caption(), QStringLiteral("Record"));
    rig.dialogs.answer = rig.locations().currentTranslationFile;
    rig.run("TranslateInterface0");
    // Read, written back and applied, Current.txt keeps the template lines it took from
    // English.txt.
    QCOMPARE(readFile(rig.locations().currentTranslationFile), utf16leLines(kEnglishTemplate));

    // Cancelled: nothing changes.
    rig.dialogs.answer.reset();
    rig.run("TranslateInterface0");
    QCOMPARE(rig.window.reporter.errors, QStringList());
    QCOMPARE(readFile(rig.locations().currentTranslationFile), utf16leLines(kEnglishTemplate));
}

void TranslationTest::choosingATranslationLeavesTheSaveFolder()
{
    // No remembered save folder: a quick save goes to the process's current
    // directory, before a translation is chosen as after.
    QTemporaryDir saving;
    // QDir::setCurrent moves the whole process; cleanup moves it back.
    QVERIFY(QDir::setCurrent(saving.path()));
    MainWindowRig rig;
    rig.run("AcMakeTranslationEnglish0");
    rig.dialogs.answer = rig.locations().englishTranslationFile;
    rig.run("TranslateInterface0");
    QCOMPARE(rig.dialogs.requests.size(), 1);
    QCOMPARE(rig.dialogs.requests.constFirst().folder, rig.locations().translationsFolder);
    // When the dialog was shown, the current directory was still the save folder, and it still is
    // afterwards.
    QCOMPARE(QDir(rig.dialogs.currentDirectories.constFirst()), QDir(saving.path()));
    QCOMPARE(QDir(QDir::currentPath()), QDir(saving.path()));

    // Starts a take so that there is a recording to save.
    rig.window.commands().record.execute();
    // The take the scripted device "recorded": one sample, so that the save
    // has something to keep.
    const QByteArray oneSample = QByteArray::fromHex("524946462600000057415645666d74201000000001000100"
                                                     "44ac0000885801000200100064617461020000000000");
    QVERIFY(writeFile(rig.window.scratchRecording(), oneSample));
    QVERIFY(rig.window.commands().quickSave.execute());
    QCOMPARE(rig.window.reporter.errors, QStringList());
    // The take lands as 001.wav in the current directory, not in the folder the dialog opened.
    QVERIFY(QFileInfo(saving.filePath(QStringLiteral("001.wav"))).isFile());
    QVERIFY(!QFileInfo::exists(rig.locations().translationsFolder + QStringLiteral("001.wav")));
}

void TranslationTest::stateWordsAreTranslated()
{
    // The words for the state follow the translation in force, in the
    // state that the recorder is in.
    MainWindowRig rig;
    rig.run("AcMakeTranslationEnglish0");
    // PnMain carries the recorder's state in its accessible name and description.
    const QWidget* panel = rig.window.window().findChild<QWidget*>(QStringLiteral("PnMain"));
    QVERIFY(panel);
    // After the English template is written, the recorder is idle and the panel says so in
    // English.
    QCOMPARE(panel->accessibleName(), QStringLiteral("Idle"));
    rig.currentFrom({"[FormCorvantis_Captions]", "StateIdle0=Bereit", "StateRecording0=Aufnahme",
                     "[FormCorvantis_Hints]", "StateIdle0=Bereit: nichts wird aufgenommen",
                     "StateRecording0=Aufnahme läuft"});
    rig.run("AcTranslateFromTranslationCurrent0");
    // Applying the translation changes the words of the state the recorder is already in.
    QCOMPARE(panel->accessibleName(), QStringLiteral("Bereit"));
    QCOMPARE(panel->accessibleDescription(), QStringLiteral("Bereit: nichts wird aufgenommen"));
    rig.window.commands().record.execute();
    // Starting a take shows the translated words of the new state.
    QCOMPARE(panel->accessibleName(), QStringLiteral("Aufnahme"));
    QCOMPARE(panel->accessibleDescription(), QStringLiteral("Aufnahme läuft"));
}

void TranslationTest::translateInterfaceFailures()
{
    MainWindowRig rig;
    rig.run("AcMakeTranslationEnglish0");
    // Current.txt now holds Aufnahme but is not applied, so the caption still reads Record.
    const QString current = rig.currentFrom({"[FormCorvantis_Captions]", "Record1=Aufnahme"});
    const QByteArray before = readFile(current);

    // A chosen file that cannot be read.
    const QString folderChosen = rig.locations().translationsFolder + QStringLiteral("Folder.txt");
    // A folder with a .txt name, chosen as if it were a file.
    QDir().mkpath(folderChosen);
    rig.dialogs.answer = folderChosen;
    rig.run("TranslateInterface0");
    // Reading fails with the system's reason; Current.txt keeps its bytes and nothing is applied.
    QCOMPARE(rig.window.reporter.errors, QStringList{"Cannot open file \"" + folderChosen + "\". Is a directory"});
    QCOMPARE(readFile(current), before);
    QCOMPARE(rig.window.commands().record.caption(), QStringLiteral("Record"));

    // No folder for Current.txt any more: this command creates none.
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath(QStringLiteral("chosen.txt"));
    QVERIFY(writeFile(chosen, utf16leLines({"[FormCorvantis_Captions]", "Record1=Aufnahme"})));
    // Current.txt's folder is removed after the chosen file was written elsewhere.
    QVERIFY(QDir(rig.locations().translationsFolder).removeRecursively());
    // Clears the first error so that the next comparison sees only this run's.
    rig.window.reporter.errors.clear();
    rig.dialogs.answer = chosen;
    rig.run("TranslateInterface0");
    // Current.txt cannot be written, and the chosen Record1=Aufnahme is not applied either.
    QCOMPARE(rig.window.reporter.errors,
             QStringList{"Cannot create file \"" + current + "\". No such file or directory"});
    QCOMPARE(rig.window.commands().record.caption(), QStringLiteral("Record"));
}

void TranslationTest::dialogKeepsItsChoiceWhenTheFolderIsGone()
{
    MainWindowRig rig;
    rig.run("AcMakeTranslationEnglish0");
    rig.dialogs.answer = rig.locations().englishTranslationFile;
    rig.run("TranslateInterface0");
    // The whole data folder goes, the translations folder included.
    QVERIFY(QDir(rig.locations().dataFolder).removeRecursively());
    rig.dialogs.answer.reset();
    rig.run("TranslateInterface0");
    QCOMPARE(rig.dialogs.requests.size(), 2);
    // The second dialog proposes the file chosen last time and its folder, though neither exists
    // now; the cancel reports nothing.
    QCOMPARE(rig.dialogs.requests[1].fileName, rig.locations().englishTranslationFile);
    QCOMPARE(rig.dialogs.requests[1].folder, rig.locations().translationsFolder);
    QCOMPARE(rig.window.reporter.errors, QStringList());
}

void TranslationTest::fixtureKindsAreFoundInEitherOrder()
{
    FixtureWindow window;
    // kExportKindOrder and kApplyKindOrder are two orders of component kinds; the walk must list
    // the same components, name and kind, in the same sequence under both.
    const auto exported = ComponentWalk::components(window, kExportKindOrder);
    const auto applied = ComponentWalk::components(window, kApplyKindOrder);
    QCOMPARE(applied.size(), exported.size());
    QStringList names;
    for (size_t index = 0; index < exported.size(); ++index) {
        QCOMPARE(applied[index].name(), exported[index].name());
        QCOMPARE(applied[index].kind(), exported[index].kind());
        names << exported[index].name();
    }
    // Widgets come in creation order, each followed by what it holds, and then the commands in
    // table order. The nameless label and BtPlain are absent, while lbSpaces, cmbEmpty and Quiet1
    // are walked although they export nothing.
    QCOMPARE(names, (QStringList{"pnTop",
                                 "tcPages",
                                 "tsFirst",
                                 "lbTitle",
                                 "gbOptions",
                                 "rbFast",
                                 "tsSecond",
                                 "cmbSpeed",
                                 "cmbBlank",
                                 "cmbEmpty",
                                 "rgSpeed",
                                 "rgEmpty",
                                 "lbSpaces",
                                 "lbLead",
                                 "AcMakeTranslationEnglish0",
                                 "AcTranslateFromTranslationCurrent0",
                                 "TranslateInterface0",
                                 "AcMakeTranslationNew0",
                                 "Go1",
                                 "Quiet1"}));
}

void TranslationTest::fixtureExportsEveryKind()
{
    FixtureWindow window;
    // The export starts from an empty file, so its bytes must be exactly kFixtureExport.
    ProfileFile file;
    QVERIFY(WindowTranslation::exportTexts(window, file));
    // Components with nothing to write (lbSpaces, cmbEmpty, Quiet1 and the four translation
    // commands) get no line, and only those with a tool tip or hint appear under Hints.
    QCOMPARE(file.toBytes(), utf16leLines(kFixtureExport));
}

void TranslationTest::fixtureAppliesEveryKind()
{
    FixtureWindow window;
    // Some entries must not take: cmbSpeed has two lines for three items, rgSpeed a title and one
    // item for two, and lbLead is empty. tsSecond's entry sits under Hints and so sets a tool tip.
    const ProfileFile file = ProfileFile::fromBytes(utf16leLines({
        "[FormFixture_Captions]",
        "pnTop=Oben",
        "tcPages=Eins/Zwei/",
        "tsFirst=Erste",
        "lbTitle=Titel",
        "gbOptions=Optionen",
        "rbFast=Schnell",
        "cmbSpeed=x/y/",
        "cmbBlank=/",
        "rgSpeed=Tempo/Langsam/",
        "lbLead=",
        "Go1=Los",
        "[FormFixture_Hints]",
        "lbTitle=Hinweis",
        "Quiet1=Still",
        "tsSecond=Blatt",
    }));
    // applyTexts returns nothing; each component is checked below.
    WindowTranslation::applyTexts(window, file);

    QCOMPARE(window.pnTop->property(ComponentTexts::kPanelCaptionProperty).toString(), QStringLiteral("Oben"));
    // pnTop has no Hints entry, so its tool tip stays.
    QCOMPARE(window.pnTop->toolTip(), QStringLiteral("Top hint"));
    // The sheet's own entry comes after its tab control's.
    QCOMPARE(window.tcPages->tabText(0), QStringLiteral("Erste"));
    QCOMPARE(window.tcPages->tabText(1), QStringLiteral("Zwei"));
    // The sheet that was current stays current.
    QCOMPARE(window.tcPages->currentIndex(), 1);
    QCOMPARE(window.tsSecond->toolTip(), QStringLiteral("Blatt"));
    QCOMPARE(window.lbTitle->text(), QStringLiteral("Titel"));
    QCOMPARE(window.lbTitle->toolTip(), QStringLiteral("Hinweis"));
    QCOMPARE(window.gbOptions->title(), QStringLiteral("Optionen"));
    QCOMPARE(window.rbFast->text(), QStringLiteral("Schnell"));
    QCOMPARE(window.cmbSpeed->itemText(0), QStringLiteral("a"));
    QCOMPARE(window.cmbSpeed->count(), 3);
    // Too few lines: cmbSpeed keeps all three items and its selection.
    QCOMPARE(window.cmbSpeed->currentIndex(), 2);
    QCOMPARE(window.cmbBlank->count(), 1);
    QCOMPARE(window.cmbBlank->itemText(0), QString());
    QCOMPARE(window.rgSpeed->title(), QStringLiteral("Tempo"));
    // The title is taken but not the items, as the line held one item for two.
    QCOMPARE(window.rgSpeed->items(), (QStringList{"Slow", "Fast"}));
    QCOMPARE(window.rgSpeed->currentIndex(), 1);
    // An empty value changes nothing.
    QCOMPARE(window.lbLead->text(), QStringLiteral(" lead"));
    QCOMPARE((*window.commands)[QStringLiteral("Go1")].caption(), QStringLiteral("Los"));
    // Go1 has no Hints entry, so its hint stays.
    QCOMPARE((*window.commands)[QStringLiteral("Go1")].hint(), QStringLiteral("Go!"));
    QCOMPARE((*window.commands)[QStringLiteral("Quiet1")].hint(), QStringLiteral("Still"));
}

void TranslationTest::listValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("selected");
    // Lines are split at slashes and a final slash is not required: "A/B" renames both tabs. In
    // every row the selected index stays.
    QTest::newRow("tabs renamed") << "tcPages"
                                  << "A/B"
                                  << "" << QStringList{"A", "B"} << 1;
    // Three lines for two tabs: the tabs keep their names.
    QTest::newRow("tabs: one line too many") << "tcPages"
                                             << "A/B/C/"
                                             << "" << QStringList{"First", "Second"} << 1;
    QTest::newRow("combo box renamed") << "cmbSpeed"
                                       << "x/y/z/"
                                       << "" << QStringList{"x", "y", "z"} << 2;
    // An empty line in the middle still counts as a line, and it is taken.
    QTest::newRow("combo box: empty middle line") << "cmbSpeed"
                                                  << "x//z/"
                                                  << "" << QStringList{"x", "", "z"} << 2;
    // Two lines for three items: nothing changes.
    QTest::newRow("combo box: too few lines") << "cmbSpeed"
                                              << "x/y/"
                                              << "" << QStringList{"a", "b", "c"} << 2;
    // For a radio group the first line is the title and the rest are the items.
    QTest::newRow("radio group renamed") << "rgSpeed"
                                         << "Title/One/Two/"
                                         << "Title" << QStringList{"One", "Two"} << 1;
    // A title and one item for two: the title is taken, the items are not.
    QTest::newRow("radio group: caption only") << "rgSpeed"
                                               << "Title/One/"
                                               << "Title" << QStringList{"Slow", "Fast"} << 1;
    // An empty first line sets an empty title, and the items are still taken.
    QTest::newRow("radio group: empty caption") << "rgSpeed"
                                                << "/One/Two/"
                                                << "" << QStringList{"One", "Two"} << 1;
}

void TranslationTest::listValues()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, caption);
    QFETCH(QStringList, lines);
    QFETCH(int, selected);
    FixtureWindow window;
    WindowTranslation::applyTexts(window,
                                  ProfileFile::fromBytes(utf16leLines({"[FormFixture_Captions]", name + "=" + value})));
    // Looks the component up by name through the same walk that applyTexts uses and stops at the
    // first match; no match fails the test.
    for (ComponentTexts& component : ComponentWalk::components(window, kApplyKindOrder)) {
        if (component.name() != name)
            continue;
        QCOMPARE(component.lines(), lines);
        QCOMPARE(component.selectedIndex(), selected);
        // Only a radio group has a title to compare.
        if (component.kind() == ComponentKind::RadioGroup)
            QCOMPARE(component.caption(), caption);
        return;
    }
    QFAIL("component not found");
}

void TranslationTest::shippedTranslationsMatchTheTemplate()
{
    const QString shipped = QString::fromUtf8(CORVANTIS_SOURCE_DIR) + QStringLiteral("/src/translation/shipped/");
    const QStringList names = QDir(shipped).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    // Exactly these five files, sorted by name, are shipped.
    QCOMPARE(names, (QStringList{"French.txt", "German.txt", "Russian.txt", "Spanish.txt", "Ukrainian.txt"}));
    // The copies in the build folder must equal the sources byte for byte.
    const QString built = shippedTranslationsFolder(QString::fromUtf8(CORVANTIS_BIN_DIR) + QLatin1Char('/'));

    for (const QString& name : names) {
        const QByteArray bytes = readFile(shipped + name);
        // Exactly as the program writes translation files.
        QCOMPARE(ProfileFile::fromBytes(bytes).toBytes(), bytes);
        QCOMPARE(readFile(built + name), bytes);
        const QStringList lines = ProfileFile::fromBytes(bytes).lines();
        // The same number of lines as the template, so that with the checks below each line lines
        // up with the template's line at the same index.
        QCOMPARE(lines.size(), kEnglishTemplate.size());
        for (qsizetype index = 0; index < lines.size(); ++index) {
            const QString english = kEnglishTemplate[index];
            const qsizetype equals = english.indexOf(u'=');
            // A line without '=', such as a section header, must be identical to the template's.
            if (equals < 0) {
                QCOMPARE(lines[index], english);
                continue;
            }
            // The template's key at the same place, followed by a value that is not blank.
            QVERIFY2(lines[index].startsWith(english.first(equals + 1)), qPrintable(name + ": " + lines[index]));
            QVERIFY2(!WindowTranslation::isBlank(lines[index].sliced(equals + 1)), qPrintable(name));
        }

        // Chosen in the window, it takes effect.
        MainWindowRig rig;
        // A fresh rig for each file, with the translations folder made so that Current.txt can be
        // written.
        QDir().mkpath(rig.locations().translationsFolder);
        rig.dialogs.answer = shipped + name;
        rig.run("TranslateInterface0");
        QCOMPARE(rig.window.reporter.errors, QStringList());
        const QString record =
            ProfileFile::fromBytes(bytes).value(QStringLiteral("FormCorvantis_Captions"), QStringLiteral("Record1"));
        QCOMPARE(rig.window.commands().record.caption(), record);
        // Every shipped file gives Record1 a text other than the English word.
        QVERIFY(record != QStringLiteral("Record"));
    }
}

void TranslationTest::shippedTranslationsNeverReplaceTheUsersFiles()
{
    const QString shipped = QString::fromUtf8(CORVANTIS_SOURCE_DIR) + QStringLiteral("/src/translation/shipped/");
    QTemporaryDir translations;
    const QString mine = translations.filePath(QStringLiteral("German.txt"));
    QVERIFY(writeFile(mine, "my own German"));
    // French.txt is made a link to a name that points at no file.
    QVERIFY(QFile::link(translations.filePath(QStringLiteral("nowhere")),
                        translations.filePath(QStringLiteral("French.txt"))));

    // Only names with nothing already under them are copied: German.txt exists and French.txt is a
    // link, so three names are returned.
    QCOMPARE(installShippedTranslations(translations.path(), shipped),
             (QStringList{"Russian.txt", "Spanish.txt", "Ukrainian.txt"}));
    QCOMPARE(readFile(mine), QByteArray("my own German"));
    // The link is left as a link, and no file appears where it points.
    QVERIFY(QFileInfo(translations.filePath(QStringLiteral("French.txt"))).isSymLink());
    QVERIFY(!QFileInfo::exists(translations.filePath(QStringLiteral("nowhere"))));
    QCOMPARE(readFile(translations.filePath(QStringLiteral("Russian.txt"))), readFile(shipped + "Russian.txt"));
    // A second start copies nothing.
    QCOMPARE(installShippedTranslations(translations.path(), shipped), QStringList());
}

void TranslationTest::languageOfATranslation_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("named"); // the file's own entry; empty for none
    QTest::addColumn<QString>("language");
    // File names give a language by its English name in any case, by its own name, or by a locale
    // name or BCP 47 tag; results use a hyphen, so pt_BR gives pt-BR.
    QTest::newRow("English name") << "German.txt"
                                  << ""
                                  << "de";
    QTest::newRow("English name, other case") << "ukrainian.TXT"
                                              << ""
                                              << "uk";
    QTest::newRow("the language's own name") << "Deutsch.txt"
                                             << ""
                                             << "de";
    QTest::newRow("own name with accent") << "français.ini"
                                          << ""
                                          << "fr";
    QTest::newRow("own name, Cyrillic") << "русский.txt"
                                        << ""
                                        << "ru";
    QTest::newRow("locale name") << "es.txt"
                                 << ""
                                 << "es";
    QTest::newRow("locale name with territory") << "pt_BR.txt"
                                                << ""
                                                << "pt-BR";
    QTest::newRow("BCP 47 name") << "de-AT.txt"
                                 << ""
                                 << "de-AT";
    QTest::newRow("the template") << "English.txt"
                                  << ""
                                  << "en";
    // Names tied to no language give an empty result.
    QTest::newRow("a name that tells nothing") << "TranslationNew.txt"
                                               << ""
                                               << "";
    QTest::newRow("Current.txt tells nothing") << "Current.txt"
                                               << ""
                                               << "";
    // The value under [Translation] Language, trimmed, names the language by tag or by English
    // name.
    QTest::newRow("named in the file") << "mine.txt"
                                       << "fr"
                                       << "fr";
    QTest::newRow("named in the file by its name") << "mine.txt"
                                                   << "Spanish"
                                                   << "es";
    QTest::newRow("named in the file, blanks around") << "mine.txt"
                                                      << " ru_RU "
                                                      << "ru-RU";
    // An entry that names a language wins over the file's name.
    QTest::newRow("the file's entry wins over its name") << "German.txt"
                                                         << "fr"
                                                         << "fr";
    // An entry that names no language gives nothing, and the file's name decides.
    QTest::newRow("nonsense named: the file's name") << "German.txt"
                                                     << "Zzz-9"
                                                     << "de";
}

void TranslationTest::languageOfATranslation()
{
    QFETCH(QString, fileName);
    QFETCH(QString, named);
    ProfileFile file;
    // Every row's file has one ordinary entry; rows with a named value add a [Translation] section
    // beside it.
    QVERIFY(file.setValue(QStringLiteral("FormCorvantis_Captions"), QStringLiteral("Record1"), QStringLiteral("x")));
    if (!named.isEmpty())
        QVERIFY(file.setValue(QStringLiteral("Translation"), QStringLiteral("Language"), named));
    // The file's own entry is asked first, and the file name only when it gives nothing.
    QString language = languageNamedIn(file);
    if (language.isEmpty())
        language = languageOfFileName(QStringLiteral("/somewhere/") + fileName);
    QTEST(language, "language");
}

namespace {

// What Qt calls the End key and the save dialog, in the language it has now.
QString qtEndKey()
{
    // NativeText renders the key through Qt's translations, so the result changes with the Qt
    // catalogue in force.
    return QKeySequence(Qt::Key_End).toString(QKeySequence::NativeText);
}
QString qtSaveAs()
{
    // Looked up in Qt's own context for the file dialog.
    return QCoreApplication::translate("QFileDialog", "Save As");
}

} // namespace

void TranslationTest::qtTextsFollowTheChosenTranslation()
{
    MainWindowRig rig;
    rig.run("AcMakeTranslationEnglish0");
    // Before any translation is chosen, Qt speaks English.
    QCOMPARE(qtEndKey(), QStringLiteral("End"));
    const QString shipped = QString::fromUtf8(CORVANTIS_SOURCE_DIR) + QStringLiteral("/src/translation/shipped/");
    const QString folder = rig.locations().translationsFolder;
    // The Stop2 action of the window menu; its shortcut text shows Qt's key names as the menu
    // shows them.
    QAction* stop = rig.window.program().menus().windowMenu()->findChild<QAction*>(QStringLiteral("Stop2"));
    QVERIFY(stop);
    const auto choose = [&](const QString& path) {
        rig.dialogs.answer = path;
        rig.run("TranslateInterface0");
        QCOMPARE(rig.window.reporter.errors, QStringList());
    };

    // Told by the file's name.
    choose(shipped + QStringLiteral("German.txt"));
    QCOMPARE(rig.window.commands().stop.caption(), QStringLiteral("Stoppen"));
    QCOMPARE(qtEndKey(), QStringLiteral("Ende"));
    QCOMPARE(qtSaveAs(), QStringLiteral("Speichern unter"));
    // The menu's shortcut text follows Qt's language as well.
    QCOMPARE(stop->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Ende"));

    // Named in the file, whose name tells nothing.
    const QString mine = folder + QStringLiteral("mine.txt");
    QVERIFY(
        writeFile(mine, utf16leLines({"[FormCorvantis_Captions]", "Stop1=Arrêter", "[Translation]", "Language=fr"})));
    // mine.txt says nothing by its name; its Language=fr entry decides.
    choose(mine);
    QCOMPARE(qtEndKey(), QStringLiteral("Fin"));
    QCOMPARE(qtSaveAs(), QStringLiteral("Enregistrer sous"));

    // A language that Qt has no catalogue for, and a file of no known
    // language: Qt's English, quietly.
    for (const char* name : {"Esperanto.txt", "TranslationNew.txt"}) {
        // Esperanto has no Qt catalogue, and TranslationNew names no language.
        const QString other = folder + QLatin1String(name);
        QVERIFY(writeFile(other, utf16leLines({"[FormCorvantis_Captions]", "Stop1=Halt"})));
        // German is chosen first each time, so that falling back to English is a change that
        // shows.
        choose(shipped + QStringLiteral("German.txt"));
        QCOMPARE(qtEndKey(), QStringLiteral("Ende"));
        choose(other);
        // The program's own texts are still applied.
        QCOMPARE(rig.window.commands().stop.caption(), QStringLiteral("Halt"));
        QCOMPARE(qtEndKey(), QStringLiteral("End"));
        QCOMPARE(qtSaveAs(), QStringLiteral("Save As"));
    }

    // Back to the template: English throughout.
    choose(shipped + QStringLiteral("Russian.txt"));
    QCOMPARE(qtSaveAs(), QStringLiteral("Сохранить как"));
    choose(rig.locations().englishTranslationFile);
    QCOMPARE(qtEndKey(), QStringLiteral("End"));
    QCOMPARE(stop->shortcut().toString(QKeySequence::NativeText), QStringLiteral("End"));
}

void TranslationTest::qtTextsKeepTheLanguageAtTheNextStart()
{
    // The program remembers the chosen file's language (options.ini), so
    // that the next start, which applies Current.txt, speaks it too.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString shipped = QString::fromUtf8(CORVANTIS_SOURCE_DIR) + QStringLiteral("/src/translation/shipped/");
    {
        // The first program, with its data in the temporary folder; it is destroyed when the block
        // ends.
        test::TestWindow first(QStringLiteral("corvantis"), nullptr, {}, folder.path());
        first.fileDialogs.openAnswer = shipped + QStringLiteral("French.txt");
        // Run through the window's own command table, with the open dialog's answer set on the
        // window.
        runReportingErrors(first.reporter, [&] { first.commands().translateInterface.execute(); });
        QCOMPARE(first.reporter.errors, QStringList());
        QCOMPARE(qtEndKey(), QStringLiteral("Fin"));
    }
    // Gone with the program.
    QCOMPARE(qtEndKey(), QStringLiteral("End"));
    test::TestWindow second(QStringLiteral("corvantis"), nullptr, {}, folder.path());
    // The second start applies Current.txt, copied from French.txt, to its commands.
    QCOMPARE(second.commands().stop.caption(), QStringLiteral("Arrêter"));
    // Qt's texts follow the remembered language from the start.
    QCOMPARE(qtEndKey(), QStringLiteral("Fin"));
    QCOMPARE(qtSaveAs(), QStringLiteral("Enregistrer sous"));
}

// QTEST_MAIN creates a full application, which the widgets need.
QTEST_MAIN(TranslationTest)
#include "tst_translation.moc"
