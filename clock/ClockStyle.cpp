/*
 * Wraps a base style and changes two answers: a menu bar gets an empty overflow icon, and
 * unchecked menu toggles are drawn as items that cannot be checked.
 */
#include "clock/ClockStyle.h"

#include <QMenuBar>
#include <QStyleOptionMenuItem>

ClockStyle::ClockStyle(QStyle *base)
    : QProxyStyle(base)
{}

QIcon ClockStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                               const QWidget *widget) const
{
    // A null widget or one of another class fails the cast and gets the base style's icon.
    if (icon == SP_ToolBarHorizontalExtensionButton && qobject_cast<const QMenuBar *>(widget))
        return {};
    return QProxyStyle::standardIcon(icon, option, widget);
}

void ClockStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    // Checked toggles, plain commands and options of another type fall through to the base
    // unchanged.
    if (element == CE_MenuItem && item && item->checkType != QStyleOptionMenuItem::NotCheckable
        && !item->checked) {
        // Drawn as a plain command; the text stays where the toggle's is.
        QStyleOptionMenuItem plain(*item);
        plain.checkType = QStyleOptionMenuItem::NotCheckable;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
