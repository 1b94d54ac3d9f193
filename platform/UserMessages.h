#pragma once

#include <QString>
#include <memory>

class QWidget;

// Message boxes, behind an interface so that tests can answer them.
class UserMessages {
public:
    virtual ~UserMessages() = default;
    // A message with an OK button only and no icon; returns when it is closed.
    virtual void inform(QWidget *parent, const QString &title, const QString &text) = 0;
    // A problem the user should know about, with an OK button.
    virtual void warn(QWidget *parent, const QString &title, const QString &text) = 0;
};

std::unique_ptr<UserMessages> createUserMessages();
