#include "kvToolsMenu.h"

#include "kvExternalTools.h"

#include <QMenu>

using namespace Qt::StringLiterals;

void BuildToolsMenu(QMenu& menu, QAction& configTools, const TkvToolList& tools)
{
    // The submenus of the previous list belong to the menu, not to each
    // other, so that a long chain of them goes without deep recursion.
    for (QMenu* more : menu.findChildren<QMenu*>(u"Menu_MoreTools"_s, Qt::FindDirectChildrenOnly))
        delete more;
    menu.clear();
    menu.addAction(&configTools);
    menu.addSeparator();
    QMenu* into = &menu;
    int entries = 0;
    for (QAction* command : tools.Commands()) {
        if (entries == ToolsPerMenu) {
            auto* more = new QMenu(u"更多工具(&M)"_s, &menu);
            more->setObjectName(u"Menu_MoreTools"_s);
            into->addMenu(more);
            into = more;
            entries = 0;
        }
        into->addAction(command);
        ++entries;
    }
}
