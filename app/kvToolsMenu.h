#pragma once
// The Tools menu: the command that configures the tools, a separator, then
// one entry per tool command in list order. A list longer than a menu can
// show goes on in "更多工具" submenus of the same size.

class QAction;
class QMenu;
class TkvToolList;

// Entries of one menu before the rest goes into a submenu. Adding an entry
// to a menu costs as much as the entries already there: menus of a bounded
// size keep a list of any length in time that grows only with its length.
constexpr int ToolsPerMenu = 100;

void BuildToolsMenu(QMenu& menu, QAction& configTools, const TkvToolList& tools);
