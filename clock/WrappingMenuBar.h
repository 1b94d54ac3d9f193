#pragma once

#include <QMenuBar>

class QAction;

// A menu bar that wraps to a second row where its items do not fit its
// width, instead of hiding the last ones behind an overflow button: the
// clock's mini layout is narrower than its three items.
//
// The toolkit's bar can put items on a second row only after a separator,
// right-aligned there; the bar keeps a hidden separator before the item to
// wrap at and shows it while the items do not fit in one row.
class WrappingMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit WrappingMenuBar(QWidget *parent = nullptr);

    // Items from |action| on go to the second row when the bar is too narrow.
    void setWrapBefore(QAction *action);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool fitsOneRow(int width) const;

    QAction *m_wrap = nullptr;
};
