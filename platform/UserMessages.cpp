#include "platform/UserMessages.h"

#include "platform/DesktopWindowSystem.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

namespace {

// How long a box waits for its owner's place; after that it is placed as
// the owner's window stands.
constexpr int OwnerPlaceWaitMs = 2000;

// A box opens centred over its owner. An owner shown a moment ago (the
// clock, with a notice about its store at start-up) has no place on the
// screen until the window manager has given it one: the box would be
// centred on a window in the screen's corner. So it waits for the owner to
// be on the screen first.
void waitForOwnersPlace(QWidget *parent)
{
    QWidget *owner = parent ? parent->window() : nullptr;
    if (!owner || !owner->isVisible() || owner->isMinimized())
        return;
    QWindow *handle = owner->windowHandle();
    if (!handle || handle->isExposed())
        return;
    const QDeadlineTimer deadline(OwnerPlaceWaitMs);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (handle->isExposed() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec();
}

// Centred over its owner's frame. The toolkit's own placing counts the
// title bar twice for a window not framed yet, and so opens a box higher
// than centred by as much.
class MessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event); // gives the box its size
        if (!m_placed)
            DesktopWindowSystem::centreOver(this, parentWidget());
        m_placed = true;
    }

private:
    bool m_placed = false;
};

void show(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text)
{
    waitForOwnersPlace(parent);
    MessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

class MessageBoxes final : public UserMessages {
public:
    void inform(QWidget *parent, const QString &title, const QString &text) override
    {
        show(QMessageBox::NoIcon, parent, title, text);
    }
    void warn(QWidget *parent, const QString &title, const QString &text) override
    {
        show(QMessageBox::Warning, parent, title, text);
    }
};

} // namespace

std::unique_ptr<UserMessages> createUserMessages()
{
    return std::make_unique<MessageBoxes>();
}
