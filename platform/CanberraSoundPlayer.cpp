#include "platform/CanberraSoundPlayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <canberra.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

static void initSounds()
{
    Q_INIT_RESOURCE(sounds);
}

namespace {

constexpr uint32_t FileSoundId = 1;
constexpr uint32_t BeepId = 2;

// The desktop sound theme's name for the system beep; also the sound that
// stands in for a file that cannot be played.
constexpr const char *BellEvent = "bell";

struct Request {
    enum Kind { Play, Stop, Beep, Quit } kind;
    QByteArray path; // local 8-bit encoding, as the file system wants it
};

} // namespace

struct CanberraSoundPlayer::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::deque<Request> queue;
    bool done = false;

    // Touched by the worker thread only.
    ca_context *context = nullptr;
    std::unique_ptr<QTemporaryFile> ownBeep;

    void post(Request request)
    {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(request));
        }
        wake.notify_one();
    }

    void run()
    {
        for (;;) {
            Request request;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return !queue.empty(); });
                request = std::move(queue.front());
                queue.pop_front();
            }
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
        if (context)
            return true;
        if (ca_context_create(&context) != CA_SUCCESS) {
            context = nullptr;
            return false;
        }
        ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Zantor", CA_PROP_APPLICATION_ID,
                                "Zantor", nullptr);
        if (ca_context_open(context) != CA_SUCCESS) {
            close();
            return false;
        }
        return true;
    }

    void close()
    {
        if (context)
            ca_context_destroy(context);
        context = nullptr;
    }

    // Runs |attempt| on an open context; once more on a fresh connection when
    // the server went away in between.
    template <typename Attempt> int withContext(Attempt attempt)
    {
        if (!open())
            return CA_ERROR_NODRIVER;
        int result = attempt();
        if (result == CA_ERROR_DISCONNECTED || result == CA_ERROR_STATE) {
            close();
            if (!open())
                return result;
            result = attempt();
        }
        return result;
    }

    int playFile(uint32_t id, const char *path)
    {
        return withContext([&] {
            return ca_context_play(context, id, CA_PROP_MEDIA_FILENAME, path,
                                   CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
        });
    }

    // The theme's bell, or our own beep where no theme has one.
    void playBell(uint32_t id)
    {
        const int result = withContext([&] {
            return ca_context_play(context, id, CA_PROP_EVENT_ID, BellEvent,
                                   CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr);
        });
        if (result == CA_ERROR_NOTFOUND) {
            const QByteArray own = ownBeepFile();
            if (!own.isEmpty())
                playFile(id, own.constData());
        }
    }

    QByteArray ownBeepFile()
    {
        if (!ownBeep) {
            initSounds();
            QFile source(QStringLiteral(":/sounds/beep.wav"));
            auto file = std::make_unique<QTemporaryFile>(
                QDir::tempPath() + QStringLiteral("/zantor-beep-XXXXXX.wav"));
            if (!source.open(QIODevice::ReadOnly) || !file->open())
                return {};
            file->write(source.readAll());
            file->flush();
            ownBeep = std::move(file);
        }
        return QFile::encodeName(ownBeep->fileName());
    }

    void handle(const Request &request)
    {
        switch (request.kind) {
        case Request::Play: {
            if (context)
                ca_context_cancel(context, FileSoundId);
            const int result = playFile(FileSoundId, request.path.constData());
            // A file that is missing or cannot be decoded plays the default
            // sound; without a sound server there is nothing to play at all.
            if (result != CA_SUCCESS && result != CA_ERROR_NODRIVER
                && result != CA_ERROR_DISCONNECTED)
                playBell(FileSoundId);
            break;
        }
        case Request::Stop:
            if (context)
                ca_context_cancel(context, FileSoundId);
            break;
        case Request::Beep:
            if (context)
                ca_context_cancel(context, BeepId);
            playBell(BeepId);
            break;
        case Request::Quit:
            break;
        }
    }
};

CanberraSoundPlayer::CanberraSoundPlayer()
    : m_worker(std::make_shared<Worker>())
{
    std::thread([worker = m_worker] { worker->run(); }).detach();
}

CanberraSoundPlayer::~CanberraSoundPlayer()
{
    // Ending the program must not wait for a sound server that does not
    // answer: after a short while the worker is left to the end of the process.
    m_worker->post({Request::Quit, {}});
    std::unique_lock lock(m_worker->mutex);
    m_worker->finished.wait_for(lock, std::chrono::milliseconds(500),
                                [this] { return m_worker->done; });
}

void CanberraSoundPlayer::play(const QString &path)
{
    m_worker->post({Request::Play, QFile::encodeName(path)});
}

void CanberraSoundPlayer::stop()
{
    m_worker->post({Request::Stop, {}});
}

void CanberraSoundPlayer::beep()
{
    m_worker->post({Request::Beep, {}});
}
