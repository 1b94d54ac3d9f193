#pragma once

#include <QApplication>
#include <QObject>
#include <QString>
#include <QWidget>
#include <QtGlobal>

// The child of |window| named |name| (its object name), at any depth. A
// name that is not there, or not of that type, ends the test at once with
// the name, instead of a crash on a null pointer later.
template <typename T> T *findByName(const QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no %s named \"%s\" in %s", T::staticMetaObject.className(), name,
               qPrintable(window->objectName()));
    return found;
}

// The top-level window named |name| (a window without an owner, such as the
// LED speed dialog), or null while there is none.
template <typename T> T *findWindow(const char *name)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String(name)) {
            if (T *found = qobject_cast<T *>(window))
                return found;
        }
    }
    return nullptr;
}
