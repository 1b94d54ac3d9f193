#pragma once

#include "dialogs/SoundFileInfo.h"

#include <QObject>
#include <QString>
#include <memory>

// Reads what the preview shows of a sound file (SoundFileInfo) away from
// the thread it lives on, so a file that does not answer (a hung network
// mount) holds up nothing but its own read. Only the file asked for last is
// told: a result for a file asked for earlier is dropped.
class SoundFileReader : public QObject {
    Q_OBJECT
public:
    explicit SoundFileReader(QObject *parent = nullptr);
    ~SoundFileReader() override;

    // Starts reading |path| (an absolute path); read() tells its facts.
    // A read of the same path that is still under way is not started again.
    void read(const QString &path);
    // Drops the result of the read under way.
    void cancel();

    struct Mailbox;

signals:
    // The facts of the file asked for last, on this object's thread.
    void factsRead(const QString &path, const SoundFileInfo &info);

private:
    void deliver(const QString &path, const SoundFileInfo &info);

    std::shared_ptr<Mailbox> m_mailbox;
    QString m_wanted;
};
