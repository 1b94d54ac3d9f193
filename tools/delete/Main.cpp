#include "tools/delete/Main.h"

#include "layout/JapaneseFont.h"
#include "platform/DesktopWindowSystem.h"
#include "platform/SoundPlayer.h"
#include "platform/StoreProblemText.h"
#include "platform/UserMessages.h"
#include "settings/SettingKey.h"
#include "settings/SettingsStore.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTextStream>

namespace kivrdel {

namespace {

const QString Caption = QStringLiteral("Ostrand");
const QString Question = QStringLiteral("Ｖｅｌｍｏｒａのレジストリを削除します。よろしいですか？");
const QString MessageTitle = QStringLiteral("KivRegDelete");
const QString Done = QStringLiteral("Ｖｅｌｍｏｒａのレジストリの削除を完了しました。");

QFont labelFont()
{
    return JapaneseFont::label(9);
}

// Screen readers present the window as the dialog it is. It stays a plain
// widget: a QDialog would make the focused button the default one and close
// on Escape, and the question has neither.
QAccessibleInterface *presentAsDialog(const QString &className, QObject *object)
{
    if (className == QLatin1String(Main::staticMetaObject.className()) && object
        && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Dialog);
    return nullptr;
}

QString failureText(const QString &problem, const QString &location)
{
    return QStringLiteral("Ｖｅｌｍｏｒａのレジストリを削除できませんでした。\n\n"
                          "理由: %1。\n"
                          "ファイル: %2")
        .arg(problem, location);
}

} // namespace

Main::Main(const Services &services, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_store(services.store)
    , m_sound(services.sound)
    , m_messages(services.messages)
    , m_endProgram(services.endProgram ? services.endProgram
                                       : [](int status) { QCoreApplication::exit(status); })
{
    setObjectName(QStringLiteral("Main"));
    static const bool presented = (QAccessible::installFactory(presentAsDialog), true);
    Q_UNUSED(presented);
    setWindowTitle(Caption);
    setFixedSize(ClientWidth, ClientHeight);
    setFont(labelFont());

    Label1 = new QLabel(Question, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 225, 25);
    // The label reaches 8 pixels past the window's right edge; the text
    // keeps inside the window, condensed where the face draws it wider.
    const int beyondWindow = Label1->geometry().right() + 1 - ClientWidth;
    Label1->setContentsMargins(0, 0, beyondWindow, 0);
    Label1->setFont(JapaneseFont::fitted(font(), Question, Label1->contentsRect().width()));

    // Enter works the focused button, as Space does; neither is the default.
    cmdOK = new QPushButton(QStringLiteral("はい"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(8, 40, 97, 25);
    cmdOK->setAutoDefault(true);
    cmdNo = new QPushButton(QStringLiteral("いいえ"), this);
    cmdNo->setObjectName(QStringLiteral("cmdNo"));
    cmdNo->setGeometry(120, 40, 97, 25);
    cmdNo->setAutoDefault(true);

    setTabOrder(cmdOK, cmdNo);
    cmdOK->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, &Main::cmdOKClick);
    connect(cmdNo, &QPushButton::clicked, this, &Main::cmdNoClick);
    // A question of its own, with no place in the taskbar.
    DesktopWindowSystem::keepOutOfTaskList(this);
}

void Main::formLoad()
{
    m_sound.beep();
}

void Main::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    m_endProgram(0);
}

void Main::cmdOKClick()
{
    DeleteAllSettings();
}

void Main::cmdNoClick()
{
    m_endProgram(0);
}

void Main::DeleteAllSettings()
{
    // No store, nothing to delete: deleting would leave the store's folder
    // and its lock file where there were none.
    const QFileInfo file(m_store.location());
    const bool found = file.exists() || file.isSymLink();
    // Both sections in one change: the file loses both or neither. A section
    // that is not there is nothing to delete. A store that cannot be written
    // is another matter: saying "done" then would be untrue.
    const bool failed =
        found
        && m_store.apply(
               SettingsStore::Change().deleteSection(Keys::Old).deleteSection(Keys::Current))
               == SettingsStore::Status::AccessError;
    if (failed) {
        const QString text =
            failureText(StoreProblemText::of(m_store.problem()), m_store.location());
        QTextStream(stderr) << QStringLiteral("KivRDel") << ": " << text << Qt::endl;
        m_messages.warn(this, MessageTitle, text);
        m_endProgram(1);
        return;
    }
    // A file that could not be read whole was copied before it was written.
    const QString copy = m_store.damagedCopy();
    m_messages.inform(this, MessageTitle,
                      copy.isEmpty()
                          ? Done
                          : Done
                                + QStringLiteral("\n\n設定ファイルの一部を読み取れなかった"
                                                 "ため、削除前のファイルを %1 "
                                                 "に残しました。")
                                      .arg(copy));
    m_endProgram(0);
}

} // namespace kivrdel
