/*
 * Parses and formats tool lines, turns a line into a program and its arguments, starts it, and
 * keeps the lines of TkvToolList together with the commands built from them. ParseToolLine peels
 * fields off the front one separator at a time, so the description keeps any further "|"
 * characters. The commands carry only their line's position, so BuildCommands has to run again
 * after Lines changes. Commands and ShortcutCommands leave out commands that have already been
 * deleted.
 */
#include "kvExternalTools.h"

#include "AppClasses.h"
#include "kvShortCut.h"
#include "qxFileSystem.h"
#include "qxTextFile.h"

#include <QAction>
#include <QSet>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

// Takes the text before the first separator into field and drops it and the
// separator from rest; without the separator both stay as they are.
void takeField(QString& rest, QChar separator, QString& field)
{
    // For example rest "a|b" with '|' gives field "a" and rest "b"; without the separator field
    // keeps whatever it held.
    const qsizetype at = rest.indexOf(separator);
    if (at < 0)
        return;
    field = rest.left(at);
    rest.remove(0, at + 1);
}

} // namespace

TExternalProgram ParseToolLine(const QString& line)
{
    TExternalProgram tool;
    QString rest = line;
    // Example: "Calc=calc.exe|Ctrl+B||sum" gives title "Calc", program "calc.exe", shortcut
    // "Ctrl+B", an empty reserved field and description "sum".
    takeField(rest, u'=', tool.Title);
    takeField(rest, u'|', tool.Program);
    takeField(rest, u'|', tool.ShortCut);
    takeField(rest, u'|', tool.Reserved);
    tool.Description = rest;
    return tool;
}

QString FormatToolLine(const TExternalProgram& tool)
{
    // A parsed line formats back unchanged only if it had all four separators; one with missing
    // separators comes back with them added.
    return tool.Title + u'=' + tool.Program + u'|' + tool.ShortCut + u'|' + tool.Reserved + u'|' + tool.Description;
}

TToolCommandLine ToolCommandLine(const QString& line, const TAppGlobalInfo& info)
{
    TToolCommandLine command;
    const QStringList parts = QProcess::splitCommand(ParseToolLine(line).Program);
    // An empty or blank program gives an empty command, which LaunchTool does not start.
    if (parts.isEmpty())
        return command;
    command.Program = info.ExpandMacros(parts.first());
    // A configured path ("[程序]calc.exe" is "…\Bin\calc.exe") needs the
    // native form; a bare name is looked up on the search path as it stands.
    if (command.Program.contains(u'/') || command.Program.contains(u'\\'))
        command.Program = FileSystem::NativePath(command.Program);
    for (qsizetype i = 1; i < parts.size(); ++i)
        command.Arguments.append(info.ExpandMacros(parts.at(i)));
    return command;
}

void LaunchTool(const QStringList& lines, int index, const TAppGlobalInfo& info)
{
    // An index outside the list starts nothing.
    if (index < 0 || index >= lines.size())
        return;
    const TToolCommandLine command = ToolCommandLine(lines.at(index), info);
    if (!command.Program.isEmpty())
        QProcess::startDetached(command.Program, command.Arguments);
}

TkvToolList::~TkvToolList()
{
    // The commands belong to their owner, which may outlive the list.
}

void TkvToolList::LoadFromFile(const QString& fileName)
{
    Lines.clear();
    if (!FileSystem::FileExists(fileName))
        return;
    for (const QString& line : TextFile::ReadLines(fileName))
        if (!line.isEmpty())
            Lines.append(line);
}

void TkvToolList::SaveToFile(const QString& fileName) const
{
    TextFile::WriteLines(fileName, Lines);
}

void TkvToolList::BuildCommands(QObject* owner, std::function<void(int)> launch)
{
    // Deleting the holder removes every earlier command at once; on the first call it is null and
    // the delete does nothing.
    delete FHolder.data();
    FCommands.clear();
    FShortcutCommands.clear();
    FHolder = new QObject(owner);
    FHolder->setObjectName(u"ToolCommands"_s);
    FCommands.reserve(Lines.size());
    QSet<QKeyCombination> taken;
    for (int i = 0; i < Lines.size(); ++i) {
        const TExternalProgram tool = ParseToolLine(Lines.at(i));
        auto* command = new QAction(tool.Title, FHolder);
        command->setData(i);
        const QKeySequence key = TextToShortCut(tool.ShortCut);
        // Only the first key combination is compared, so a later sequence sharing its first
        // combination with an earlier one gets no shortcut.
        if (!key.isEmpty() && !taken.contains(key[0])) {
            taken.insert(key[0]);
            command->setShortcut(key);
            FShortcutCommands.append(command);
        }
        // The command is the connection's context, so the connection goes with the command; an
        // empty launch function makes triggering do nothing.
        QObject::connect(command, &QAction::triggered, command, [launch, i] {
            if (launch)
                launch(i);
        });
        FCommands.append(command);
    }
}

namespace {

// A QPointer turns null once its action is deleted by anyone, for example with its owner, so the
// result can be shorter than Lines.
QList<QAction*> alive(const QList<QPointer<QAction>>& commands)
{
    QList<QAction*> out;
    out.reserve(commands.size());
    for (const QPointer<QAction>& command : commands)
        if (command)
            out.append(command.data());
    return out;
}

} // namespace

QList<QAction*> TkvToolList::Commands() const { return alive(FCommands); }

QList<QAction*> TkvToolList::ShortcutCommands() const { return alive(FShortcutCommands); }
