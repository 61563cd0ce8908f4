#include "kvMoneyText.h"

#include <QLabel>

void StyleTotalLabel(QLabel* label)
{
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setContentsMargins(8, 3, 12, 3);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    // The figure can be copied into a message to the customer.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
}
