/*
 * Builds a fixed-size about box and animates its emblem. The constructor lays out the controls and
 * leaves the timer stopped; showing the box starts it and closing the box stops it. Each timeout
 * runs one entry of Emblem::Steps over the stacked frame labels and advances the step counter,
 * which belongs to the caller and so keeps its place between boxes.
 */
#include "dialogs/VersionForm.h"

#include "assets/Images.h"
#include "dialogs/Emblem.h"
#include "dialogs/EmblemImage.h"
#include "layout/JapaneseFont.h"
#include "layout/Twips.h"
#include "version/Version.h"

#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// 240 by 225 pixels, at 15 twips to a pixel.
constexpr QSize ClientSize = Twips::size(3600, 3375);
constexpr QPoint LaidOutPlace = Twips::point(1935, 1770);
constexpr QColor LightGreen(192, 255, 192);
// The texts without a size of their own use the box's 9-point face.
constexpr qreal BoxFontSize = 9;

// The font is first condensed to the width of |place|, then shrunk by up to about a third if the
// text's ink would still cross the top or bottom edge. |parent| owns the label.
QLabel *label(QWidget *parent, const char *name, const QString &text, QRect place, qreal pointSize,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(place);
    l->setFont(
        JapaneseFont::fittedInBox(JapaneseFont::label(pointSize), text, place.size(), alignment));
    l->setAlignment(alignment);
    return l;
}

} // namespace

// |emblemStep| is kept as a reference, so the caller's int must outlive the box.
// CustomizeWindowHint turns off the default title-bar hints, leaving only the ones listed.
VersionForm::VersionForm(int &emblemStep, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_emblemStep(emblemStep)
{
    setObjectName(QStringLiteral("VersionForm"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setWindowIcon(Images::icon());
    setFixedSize(ClientSize);
    move(LaidOutPlace);

    // Light green with dark text, whatever the desktop's colours are; the
    // labels are transparent and show the green through.
    QPalette green = palette();
    green.setColor(QPalette::Window, LightGreen);
    green.setColor(QPalette::WindowText, Qt::black);
    setPalette(green);
    setAutoFillBackground(true);

    createControls();
}

void VersionForm::createControls()
{
    Label1 = label(this, "Label1", QStringLiteral("Ｖｅｌｍｏｒａ"),
                   Twips::rect(120, 120, 2535, 375), 18);
    Label2 = label(this, "Label2", QStringLiteral("Version ") + QLatin1StringView(Velmora::Version),
                   Twips::rect(1320, 480, 1695, 255), 14.25);
    Label3 = label(this, "Label3", QStringLiteral("for Windows 95/NT"),
                   Twips::rect(1560, 840, 1935, 255), 12);

    // All frames lie on the same 41-pixel square and start hidden, so no picture appears until a
    // timer step shows one. LEDIMG has 11 places, which FrameCount must not exceed.
    for (int n = 0; n < Emblem::FrameCount; ++n) {
        auto *image = new EmblemImage(this);
        image->setObjectName(QStringLiteral("LEDIMG(%1)").arg(n));
        image->setGeometry(Twips::rect(240, 600, 615, 615));
        image->setPixmap(Images::frame(n));
        image->hide();
        LEDIMG[n] = image;
    }

    Label4 = label(this, "Label4", QStringLiteral("開発者一同"), Twips::rect(2280, 1200, 1095, 255),
                   9.75);
    Label8 = label(this, "Label8", QStringLiteral("ご意見・不具合のご連絡は"),
                   Twips::rect(720, 1440, 2295, 255), 9.75, Qt::AlignHCenter | Qt::AlignTop);
    Label5 = label(this, "Label5", QStringLiteral("課題管理（Issues）へ"),
                   Twips::rect(360, 1680, 2175, 255), 9.75, Qt::AlignHCenter | Qt::AlignTop);
    Label7 = label(this, "Label7",
                   QStringLiteral("最新版と課題管理は Velmora の\nリポジトリにあります。"),
                   Twips::rect(120, 2040, 3375, 615), BoxFontSize);

    Command1 = new QPushButton(QStringLiteral("閉じる"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(QStringLiteral("このウィンドウを閉じます。"));
    Command1->setGeometry(Twips::rect(120, 2880, 3375, 375));
    connect(Command1, &QPushButton::clicked, this, &VersionForm::Command1Click);

    LEDMIGT = new QTimer(this);
    LEDMIGT->setObjectName(QStringLiteral("LEDMIGT"));
    LEDMIGT->setInterval(Emblem::Interval);
    // Like the pendulum, the emblem steps exactly at its interval.
    LEDMIGT->setTimerType(Qt::PreciseTimer);
    connect(LEDMIGT, &QTimer::timeout, this, &VersionForm::LEDMIGTTimer);
}

void VersionForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The first step comes one full interval later; starting a timer that already runs only begins
    // its interval again.
    LEDMIGT->start();
}

void VersionForm::hideEvent(QHideEvent *event)
{
    // A minimized clock hides the box only for a while; the emblem swings on.
    if (!event->spontaneous())
        LEDMIGT->stop();
    QDialog::hideEvent(event);
}

void VersionForm::LEDMIGTTimer()
{
    // The new frame is shown before the old ones are hidden, so the emblem does not blink out
    // between them. The step is advanced in the caller's variable and wraps to 0 after the last
    // entry.
    LampStep::run(Emblem::Steps, m_emblemStep,
                  [this](int frame, bool visible) { LEDIMG[frame]->setVisible(visible); });
}

void VersionForm::Command1Click()
{
    // For a visible dialog, close() ends in reject(), which hides the box and so stops the timer
    // through hideEvent().
    close();
}
