#include "clock/WrappingMenuBar.h"

#include <QAction>
#include <QProxyStyle>
#include <QResizeEvent>

namespace {

// The style hint that lets the bar place the items after a separator on a
// row of their own; nothing else of the desktop's style changes.
class WrappingStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DrawMenuBarSeparator)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

WrappingMenuBar::WrappingMenuBar(QWidget *parent)
    : QMenuBar(parent)
{
    auto *style = new WrappingStyle;
    style->setParent(this);
    setStyle(style);
}

void WrappingMenuBar::setWrapBefore(QAction *action)
{
    if (!m_wrap) {
        m_wrap = new QAction(this);
        m_wrap->setObjectName(QStringLiteral("wrapSeparator"));
        m_wrap->setSeparator(true);
    }
    removeAction(m_wrap);
    insertAction(action, m_wrap);
    m_wrap->setVisible(!fitsOneRow(width()));
}

bool WrappingMenuBar::fitsOneRow(int width) const
{
    // The items side by side, as the bar places them in one row.
    const int frame = style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, this);
    const int margin = style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, this);
    const int spacing = style()->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, this);
    int right = frame + margin;
    for (QAction *action : actions()) {
        if (action->isVisible() && !action->isSeparator())
            right += spacing + actionGeometry(action).width();
    }
    return right + margin + frame <= width;
}

int WrappingMenuBar::heightForWidth(int width) const
{
    const int oneRow = QMenuBar::heightForWidth(width);
    if (!m_wrap || fitsOneRow(width))
        return oneRow;
    int row = 0;
    for (QAction *action : actions())
        row = qMax(row, actionGeometry(action).height());
    return oneRow + row;
}

void WrappingMenuBar::resizeEvent(QResizeEvent *event)
{
    if (m_wrap)
        m_wrap->setVisible(!fitsOneRow(event->size().width()));
    QMenuBar::resizeEvent(event);
}
