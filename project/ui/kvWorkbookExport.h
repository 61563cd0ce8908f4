#pragma once
// The export command ("导出Excel...") of the project window and the main
// window: asks where, then writes the project as it stands into a workbook
// with live formulas, or into CSV when the user chose that type.

#include <QString>

class TAppGlobalInfo;
class kvProject;

// The file written; empty when the user cancelled or the write failed (after
// telling why).
QString ExportProjectWorkbook(kvProject& doc, const TAppGlobalInfo& info, const QString& initialDir);
