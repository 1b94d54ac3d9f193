#include "platform/UserMessages.h"

#include <QMessageBox>

namespace {

class MessageBoxes final : public UserMessages {
public:
    void inform(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
        box.exec();
    }
    void warn(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        box.exec();
    }
};

} // namespace

std::unique_ptr<UserMessages> createUserMessages()
{
    return std::make_unique<MessageBoxes>();
}
