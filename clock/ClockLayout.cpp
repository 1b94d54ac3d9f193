#include "clock/ClockLayout.h"

#include "layout/JapaneseFont.h"
#include "layout/Twips.h"
#include "layout/WindowGeometry.h"
#include "model/Pendulum.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QLabel>

namespace {

// The window as laid out: outer size and the controls, in pixels.
constexpr double NormalHeightTwips = 3825;       // 255 px
constexpr double NormalWidthTwips = 4470;        // 298 px
constexpr double MiniHeightAllowanceTwips = 690; // 46 px of frame, title and menu
// Switching always on top, on or off (start-up does too, for a stored 0 or
// 1, before the stored layout), sets an outer size of its own, given in
// whole pixels, while the layout works in twips. 4470 twips are exactly
// 298 px, so a switched window is one pixel narrower than a laid-out one:
// 297 is no rounding of the layout's width but the switch's own figure,
// and the clock has always come out of the switch so. In the mini layout
// too the switch gives the window this size and leaves the halved labels
// and lamps where they are. The next layout command sizes it by the
// layout again (from 297 px when it halves).
constexpr QSize OnTopSwitchSize(297, 255);
constexpr QRect TimeLabelPlace(56, 24, 177, 41);
constexpr QRect DateLabelPlace(88, 72, 113, 17);
constexpr float TimeFontSize = 36;
constexpr float DateFontSizeLaidOut = 14.25f;
constexpr float DateFontSize = 14;

// The widest text each label shows.
const QString TimeSample = QStringLiteral("00:00:00");
const QString DateSample = QStringLiteral("00-00-0000");

// Sets a label's font. Where the installed face draws |sample| wider than
// the face the layout was made for, the text is condensed to fit the label
// rather than cut off at both ends; where its lines are taller, smaller.
void setLabelFont(QLabel *label, float pointSize, const QString &sample)
{
    label->setFont(JapaneseFont::fittedInBox(JapaneseFont::label(pointSize), sample, label->size(),
                                             label->alignment()));
}

void halveLabel(QLabel *label, const QString &sample)
{
    // Every value is halved as a single-precision number; the toolkit then
    // rounds it to whole pixels.
    const QRect g = label->geometry();
    const float height = g.height() / 2.0f;
    const float width = g.width() / 2.0f;
    const float top = g.top() / 2.0f;
    const float left = g.left() / 2.0f;
    label->setGeometry(qRound(left), qRound(top), qRound(width), qRound(height));
    setLabelFont(label, static_cast<float>(label->font().pointSizeF()) / 2.0f, sample);
}

void restoreLabel(QLabel *label, QSize size, float pointSize, const QString &sample)
{
    const QRect g = label->geometry();
    label->setGeometry(g.left() * 2, g.top() * 2, size.width(), size.height());
    setLabelFont(label, pointSize, sample);
}

} // namespace

ClockLayout::ClockLayout(SettingsStore &store, QWidget *window, const Controls &controls)
    : m_store(store)
    , m_window(window)
    , m_controls(controls)
{}

void ClockLayout::placeLabels(QLabel *time, QLabel *date)
{
    time->setGeometry(TimeLabelPlace);
    setLabelFont(time, TimeFontSize, TimeSample);
    date->setGeometry(DateLabelPlace);
    setLabelFont(date, DateFontSizeLaidOut, DateSample);
}

void ClockLayout::sizeWindow(QWidget *window)
{
    WindowGeometry::setOuterSize(window, QSizeF(Twips::toPixelsExact(NormalWidthTwips),
                                                Twips::toPixelsExact(NormalHeightTwips)));
}

void ClockLayout::sizeForOnTopSwitch(QWidget *window)
{
    WindowGeometry::setOuterSize(window, QSizeF(OnTopSwitchSize));
}

double ClockLayout::heightTwips() const
{
    return Twips::fromPixels(WindowGeometry::outerSize(m_window).height());
}

double ClockLayout::widthTwips() const
{
    return Twips::fromPixels(WindowGeometry::outerSize(m_window).width());
}

void ClockLayout::setHeightTwips(double height)
{
    WindowGeometry::setOuterSize(m_window, QSizeF(WindowGeometry::outerSize(m_window).width(),
                                                  Twips::toPixelsExact(height)));
}

void ClockLayout::setWidthTwips(double width)
{
    WindowGeometry::setOuterSize(m_window, QSizeF(Twips::toPixelsExact(width),
                                                  WindowGeometry::outerSize(m_window).height()));
}

void ClockLayout::load()
{
    m_sizeMode = m_store.get(Keys::Size);
    if (m_sizeMode == 1)
        setMini();
}

void ClockLayout::setMini()
{
    setHeightTwips(float(heightTwips()) / 2.0f + float(MiniHeightAllowanceTwips));
    setWidthTwips(float(widthTwips()) / 2.0f);
    halveLabel(m_controls.time, TimeSample);
    halveLabel(m_controls.date, DateSample);
    for (Lamp *led : m_controls.lamps) {
        const QRect g = led->geometry();
        led->setGeometry(qRound(g.left() / 2.0f), qRound(g.top() / 2.0f), qRound(g.width() / 2.0f),
                         qRound(g.height() / 2.0f));
    }
    m_controls.miniItem->setVisible(false);
    m_controls.normalItem->setVisible(true);
    m_sizeMode = 1;
    // Last: a command chosen while the change waits for the lock finds the
    // window in the layout it has.
    m_store.set(Keys::Size, 1);
}

void ClockLayout::setNormal()
{
    setHeightTwips(NormalHeightTwips);
    setWidthTwips(NormalWidthTwips);
    restoreLabel(m_controls.time, TimeLabelPlace.size(), TimeFontSize, TimeSample);
    restoreLabel(m_controls.date, DateLabelPlace.size(), DateFontSize, DateSample);
    for (Lamp *led : m_controls.lamps) {
        const QRect g = led->geometry();
        led->setGeometry(g.left() * 2, g.top() * 2, Pendulum::LampSize, Pendulum::LampSize);
    }
    m_controls.miniItem->setVisible(true);
    m_controls.normalItem->setVisible(false);
    m_sizeMode = 0;
    m_store.set(Keys::Size, 0); // last, as above
}
