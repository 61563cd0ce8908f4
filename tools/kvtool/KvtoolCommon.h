#pragma once
// What every kvtool subcommand shares: UTF-8 output and the exit codes.

#include <QString>
#include <QStringList>

class TAppGlobalInfo;
class TKVFile;
class kvProject;
class TqxField;

namespace Kvtool {

enum Exit : int { Ok = 0, Failed = 1, Usage = 2 };

void Out(const QString& text);  // writes text and a line feed to standard output
void Err(const QString& text);  // the same to standard error
int UsageError(const QString& usage);

// A field's value as the tools print it: empty for null, numbers in the
// general format (money with at most 4 decimals), True/False for booleans.
QString FieldText(const TqxField* field);

// What a protected project or template holds is shown only for its
// password, as the program asks for it; false after saying so.
bool PasswordAccepted(const TKVFile& file, const QString& fileName, const QString& password);

// Reads a project or template for a subcommand: false after saying why
// (no such file, an empty file, a wrong or missing password); a damaged
// file raises.
bool OpenProject(kvProject& project, const QString& fileName, const QString& password);

// The App file and company values of the installation in folder, read
// without touching them; false when the folder holds no App file.
bool ReadInstallation(const QString& folder, TAppGlobalInfo& config);

// Called once with a subcommand's exit code when it is done: output that did
// not all reach standard output (a full disk, /dev/full, a closed pipe) turns
// any result into a failure with a message, so a cut CSV never looks whole.
int FinishOutput(int code);

// Subcommands; each gets the arguments after its own name.
int RunKvfile(const QStringList& args);
int RunCalc(const QStringList& args);
int RunTable(const QStringList& args);
int RunBudget(const QStringList& args);
int RunReport(const QStringList& args);
int RunExport(const QStringList& args);

} // namespace Kvtool
