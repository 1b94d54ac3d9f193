/*
 * Carries out bell requests one by one on a detached worker thread, which alone uses the
 * libcanberra context. The first ring() starts the thread; ring(), cancel() and quit() post to its
 * queue, run() takes the requests in order, and handle() ends the slot's old sound before it plays
 * a new one. The mutex guards the queue and the done flag, and is not held while a request is
 * handled. The thread has its own share of the Worker, so it can outlive the CanberraBell.
 */
#include "platform/CanberraBell.h"

#include "platform/LoadedLibrary.h"
#include "platform/Playback.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <canberra.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// clang-format off
#define CANBERRA_FUNCTIONS(F) \
    F(ca_context_cancel) \
    F(ca_context_change_props) \
    F(ca_context_create) \
    F(ca_context_destroy) \
    F(ca_context_open) \
    F(ca_context_play)
// clang-format on
VELMORA_LOADED_LIBRARY(Canberra, "libcanberra.so.0", CANBERRA_FUNCTIONS)
#undef CANBERRA_FUNCTIONS

} // namespace

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares a global function and
// cannot be used within a namespace.
static void initSounds()
{
    Q_INIT_RESOURCE(sounds);
}

namespace {

// The desktop sound theme's name for the system beep.
constexpr const char *BellEvent = "bell";

struct Request {
    enum Kind { Ring, Cancel, Quit } kind;
    CanberraBell::Slot slot;
    // Null for a ring that stands in for no playback, and for Cancel and Quit.
    std::shared_ptr<Playback> instead;
};

} // namespace

struct CanberraBell::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::deque<Request> queue;
    bool done = false;

    // How the sound server lists us: the running program's name, taken
    // where the worker is made.
    const QByteArray name = QCoreApplication::applicationName().toUtf8();

    // Touched by the worker thread only.
    ca_context *context = nullptr;
    std::unique_ptr<QTemporaryFile> ownBeep;

    void post(Request request)
    {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(request));
        }
        // Notified after the lock is released, so the woken worker does not run straight into a
        // held mutex.
        wake.notify_one();
    }

    void run()
    {
        for (;;) {
            Request request;
            {
                std::unique_lock lock(mutex);
                // The condition is checked before sleeping too, so a request posted before the
                // worker got here is not missed.
                wake.wait(lock, [this] { return !queue.empty(); });
                request = std::move(queue.front());
                queue.pop_front();
            }
            // Requests queued ahead of Quit are still handled; those behind it are not.
            if (request.kind == Request::Quit)
                break;
            handle(request);
        }
        close();
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
    }

    bool open()
    {
        // A context that is kept between requests has been opened: both failures below set it back
        // to null, so the next request tries again from the start.
        if (context)
            return true;
        if (!Canberra::load())
            return false;
        if (Canberra::ca_context_create(&context) != CA_SUCCESS) {
            context = nullptr;
            return false;
        }
        Canberra::ca_context_change_props(context, CA_PROP_APPLICATION_NAME, name.constData(),
                                          CA_PROP_APPLICATION_ID, name.constData(), nullptr);
        if (Canberra::ca_context_open(context) != CA_SUCCESS) {
            close();
            return false;
        }
        return true;
    }

    void close()
    {
        if (context)
            Canberra::ca_context_destroy(context);
        context = nullptr;
    }

    // Runs |attempt| on an open context; once more on a fresh connection when
    // the server went away in between.
    template <typename Attempt> int withContext(Attempt attempt)
    {
        if (!open())
            return CA_ERROR_NODRIVER;
        int result = attempt();
        // One retry only. If the new connection cannot be made, the caller gets the first
        // attempt's error.
        if (result == CA_ERROR_DISCONNECTED || result == CA_ERROR_STATE) {
            close();
            if (!open())
                return result;
            result = attempt();
        }
        return result;
    }

    // The theme's bell, or our own beep where no theme has one.
    void ring(uint32_t id)
    {
        // The lambda reads |context| when it is called, so a second attempt uses the fresh context
        // and not the destroyed one.
        const int result = withContext([&] {
            return Canberra::ca_context_play(context, id, CA_PROP_EVENT_ID, BellEvent,
                                             CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr);
        });
        // Only a theme without the sound leads to our own beep; after success or another error
        // there is nothing more to do.
        if (result != CA_ERROR_NOTFOUND)
            return;
        const QByteArray own = ownBeepFile();
        if (own.isEmpty())
            return;
        withContext([&] {
            return Canberra::ca_context_play(context, id, CA_PROP_MEDIA_FILENAME, own.constData(),
                                             CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr);
        });
    }

    QByteArray ownBeepFile()
    {
        // Written at the first need and kept with the worker, because a QTemporaryFile deletes its
        // file when it is destroyed. A failure to open leaves |ownBeep| null, so a later ring
        // tries again.
        if (!ownBeep) {
            initSounds();
            QFile source(QStringLiteral(":/sounds/beep.wav"));
            auto file = std::make_unique<QTemporaryFile>(
                QDir::tempPath() + QStringLiteral("/zantor-beep-XXXXXX.wav"));
            if (!source.open(QIODevice::ReadOnly) || !file->open())
                return {};
            file->write(source.readAll());
            // libcanberra gets the file by name, so the bytes must have left Qt's buffer first.
            file->flush();
            ownBeep = std::move(file);
        }
        return QFile::encodeName(ownBeep->fileName());
    }

    void handle(const Request &request)
    {
        // The slot's number is the sound's id, Beep 1 and File 2, so a cancel in one slot leaves
        // the other sounding.
        const auto id = uint32_t(request.slot);
        if (context)
            Canberra::ca_context_cancel(context, id);
        // Asked here and not when the request is posted, since the playback may be cancelled while
        // the request waits in the queue.
        if (request.kind == Request::Ring && !(request.instead && request.instead->isCancelled()))
            ring(id);
    }
};

CanberraBell::CanberraBell()
    : m_worker(std::make_shared<Worker>())
{}

CanberraBell::~CanberraBell()
{
    // Posts Quit without waiting for the worker to end.
    quit(0);
}

void CanberraBell::ring(Slot slot, std::shared_ptr<Playback> instead)
{
    std::call_once(m_start, [this] {
        // The thread captures the shared pointer, not |this|, which may be gone before the thread
        // ends.
        std::thread([worker = m_worker] { worker->run(); }).detach();
        m_started = true;
    });
    m_worker->post({Request::Ring, slot, std::move(instead)});
}

void CanberraBell::cancel(Slot slot)
{
    // Nothing has rung before the worker starts.
    if (m_started)
        m_worker->post({Request::Cancel, slot, nullptr});
}

void CanberraBell::quit(int waitMs)
{
    if (!m_started)
        return;
    // The slot means nothing for Quit. |done| stays true once set, so after a quit(500) that saw
    // the worker end, the destructor's quit(0) finds it done.
    m_worker->post({Request::Quit, Slot::Beep, nullptr});
    std::unique_lock lock(m_worker->mutex);
    m_worker->finished.wait_for(lock, std::chrono::milliseconds(waitMs),
                                [this] { return m_worker->done; });
}
