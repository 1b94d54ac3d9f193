#pragma once

#include <QImage>
#include <QLabel>

// One frame of the about box's emblem: its picture stretched to the
// control the way a picture control stretches, every picture pixel a block
// of whole screen pixels and no two colours blended, so the lettering stays
// crisp at any scale of the screen. The label keeps the picture as it is;
// the stretched copy is made for the screen's pixels when they change.
class EmblemImage : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_stretched;
    qint64 m_stretchedFrom = 0;
};
