#include "dialogs/SoundFileReader.h"

#include <QMetaObject>
#include <QSet>
#include <mutex>
#include <thread>

// What the reading threads share with the reader: the reader itself while it
// lives, and the paths being read.
struct SoundFileReader::Mailbox {
    std::mutex mutex;
    SoundFileReader *reader = nullptr;
    QSet<QString> reading;

    void post(const QString &path, const SoundFileInfo &info)
    {
        std::lock_guard lock(mutex);
        reading.remove(path);
        if (!reader)
            return;
        // Posted under the lock, so the reader cannot go in between; an
        // event posted to it goes with it.
        QMetaObject::invokeMethod(
            reader, [target = reader, path, info] { target->deliver(path, info); },
            Qt::QueuedConnection);
    }
};

SoundFileReader::SoundFileReader(QObject *parent)
    : QObject(parent)
    , m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->reader = this;
}

SoundFileReader::~SoundFileReader()
{
    std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->reader = nullptr;
}

void SoundFileReader::read(const QString &path)
{
    m_wanted = path;
    {
        std::lock_guard lock(m_mailbox->mutex);
        if (m_mailbox->reading.contains(path))
            return;
        m_mailbox->reading.insert(path);
    }
    // One thread per file, never joined, not even as the program ends. A
    // read of a file on a hung mount blocks in the kernel (a FUSE request
    // that was sent cannot be interrupted, not even by SIGKILL) until the
    // mount answers or goes: a join would hold the window up with it, and a
    // single reading thread would keep every later file waiting behind it.
    // Detached, the thread holds only the mailbox and its own copies; the
    // program ends without it (the process is gone for good once the mount
    // lets the thread go, but nothing of the program runs or shows after
    // its end).
    std::thread([mailbox = m_mailbox, path] {
        mailbox->post(path, SoundFileInfo::read(path));
    }).detach();
}

void SoundFileReader::cancel()
{
    m_wanted.clear();
}

void SoundFileReader::deliver(const QString &path, const SoundFileInfo &info)
{
    if (path == m_wanted)
        emit factsRead(path, info);
}
