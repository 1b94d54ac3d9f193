/*
 * Lets a test read back the messages a caller would have raised: both overrides ignore the parent
 * widget and append one string to a shared list, in call order.
 */
#pragma once

#include "platform/UserMessages.h"

#include <QStringList>

// Records every message instead of showing it: "inform:<title>:<text>" or
// "warn:<title>:<text>".
class FakeUserMessages final : public UserMessages {
public:
    void inform(QWidget *, const QString &title, const QString &text) override
    {
        shown << QStringLiteral("inform:") + title + u':' + text;
    }
    void warn(QWidget *, const QString &title, const QString &text) override
    {
        shown << QStringLiteral("warn:") + title + u':' + text;
    }

    QStringList shown;
};
