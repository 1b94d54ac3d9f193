#include "clock/Placement.h"

#include "clock/ClockLayout.h"
#include "layout/Twips.h"
#include "layout/WindowGeometry.h"
#include "platform/WindowSystem.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Twips to a whole number for the store: nearest, halves to the even
// neighbour (the default rounding mode), clamped to what a number may hold.
qint32 roundTwips(double twips)
{
    const double rounded = std::nearbyint(twips);
    constexpr double lo = std::numeric_limits<qint32>::min();
    constexpr double hi = std::numeric_limits<qint32>::max();
    return static_cast<qint32>(qBound(lo, rounded, hi));
}

// The placement whose window is open, for the way out through exit().
Placement *current = nullptr;

} // namespace

Placement::Placement(SettingsStore &store, WindowSystem &windows, QWidget *window, Items items)
    : m_store(store)
    , m_windows(windows)
    , m_window(window)
    , m_items(items)
    , m_place(window->pos())
{
    static const bool registered = std::atexit(&Placement::atExit) == 0;
    Q_UNUSED(registered);
    current = this;
    m_window->installEventFilter(this);
}

Placement::~Placement()
{
    if (current == this)
        current = nullptr;
}

bool Placement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Move)
        m_place = m_window->pos();
    return false;
}

// The process ends through exit() with the window still open: the toolkit
// lost its display. Only what is kept here is used; the window system is
// gone.
void Placement::atExit()
{
    Placement *placement = current;
    current = nullptr;
    if (placement && !placement->m_ended && placement->m_setPosition.value_or(false)
        && placement->m_windows.knowsWindowPlace()) {
        // No events are handled any more on the way out.
        placement->m_store.setWaiter({});
        placement->storePlace(placement->m_place);
    }
}

void Placement::zOrder(bool onTop)
{
    ClockLayout::sizeForOnTopSwitch(m_window);
    m_windows.setAlwaysOnTop(m_window, onTop);
}

void Placement::load()
{
    // A stored number other than 0 and 1 leaves the item as it is.
    m_winpos = m_store.get(Keys::Winpos);
    if (m_winpos) {
        m_items.onTop->setChecked(*m_winpos);
        zOrder(*m_winpos);
    }

    m_setPosition = m_store.get(Keys::SetPosition);
    if (m_setPosition)
        m_items.position->setChecked(*m_setPosition);
    if (m_setPosition.value_or(false)) {
        m_positionTop = m_store.get(Keys::SetPositionTop);
        m_positionLeft = m_store.get(Keys::SetPositionLeft);
        m_window->move(qRound(Twips::toPixelsExact(m_positionLeft)),
                       qRound(Twips::toPixelsExact(m_positionTop)));
        bringOnScreen();
    }
}

void Placement::bringOnScreen()
{
    // A window remembered on a screen that is gone would open where nobody
    // can see it. One that is still partly visible stays where it was.
    const QRect frame(m_window->pos(), WindowGeometry::outerSize(m_window));
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen->geometry().intersects(frame))
            return;
    }
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        m_window->move(primary->availableGeometry().topLeft());
}

void Placement::toggleOnTop()
{
    m_winpos = toggleValue(Keys::Winpos, m_items.onTop);
    if (!m_winpos)
        return;
    const bool onTop = !*m_winpos;
    m_items.onTop->setChecked(onTop);
    zOrder(onTop);
    rememberSaved(Keys::Winpos, m_store.set(Keys::Winpos, onTop) == SettingsStore::Status::Ok);
}

// The store is the authority: a toggle turns over what the file holds. Only
// after this run could not save the toggle's last change, the file still
// holds what it held before it; the toggle then turns over what the window
// shows, so that it keeps working for the user until the store can be
// written again.
std::optional<bool> Placement::toggleValue(const FlagKey &key, const QAction *item) const
{
    if (m_unsaved.contains(key.key))
        return item->isChecked();
    return m_store.get(key);
}

void Placement::rememberSaved(const SettingKey &key, bool saved)
{
    if (saved)
        m_unsaved.remove(key.key);
    else
        m_unsaved.insert(key.key);
}

void Placement::togglePosition()
{
    m_setPosition = toggleValue(Keys::SetPosition, m_items.position);
    if (!m_setPosition)
        return;
    const bool remember = !*m_setPosition;
    m_items.position->setChecked(remember);
    rememberSaved(Keys::SetPosition,
                  m_store.set(Keys::SetPosition, remember) == SettingsStore::Status::Ok);
    if (remember)
        storePlace(m_window->pos());
    // setPosition keeps the value read: a run that switched position memory
    // on saves again only from the next run on, one that switched it off
    // saves once more at its end.
}

void Placement::save()
{
    m_ended = true;
    if (m_setPosition.value_or(false) && m_windows.knowsWindowPlace())
        storePlace(m_window->pos());
}

void Placement::storePlace(QPoint place)
{
    m_positionTop = roundTwips(Twips::fromPixels(place.y()));
    m_positionLeft = roundTwips(Twips::fromPixels(place.x()));
    // Where the window system does not tell the place, the stored one stays.
    if (!m_windows.knowsWindowPlace())
        return;
    m_store.apply(SettingsStore::Change()
                      .set(Keys::SetPositionTop, m_positionTop)
                      .set(Keys::SetPositionLeft, m_positionLeft));
}
