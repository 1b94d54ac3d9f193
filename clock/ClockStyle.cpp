#include "clock/ClockStyle.h"

#include <QMenuBar>

ClockStyle::ClockStyle(QStyle *base)
    : QProxyStyle(base)
{}

QIcon ClockStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                               const QWidget *widget) const
{
    if (icon == SP_ToolBarHorizontalExtensionButton && qobject_cast<const QMenuBar *>(widget))
        return {};
    return QProxyStyle::standardIcon(icon, option, widget);
}
