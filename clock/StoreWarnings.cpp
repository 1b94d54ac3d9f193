/*
 * Turns trouble in the settings store into message boxes. The constructor hooks two handlers into
 * the store for trouble during the run, and reportAtStart asks the store for what it found at
 * start-up. Texts pass through warnOnce, which drops repeats by a flag, or go straight to
 * warnLater, which queues a box on the event loop or, once the window is closing, writes to
 * standard error.
 */
#include "clock/StoreWarnings.h"

#include "platform/StoreProblemText.h"
#include "platform/UserMessages.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

// The window is the QObject parent as well as the one the boxes are shown for. The store is kept
// by reference and must outlive this object, whose destructor still calls it.
StoreWarnings::StoreWarnings(SettingsStore &store, UserMessages &messages, QWidget *window,
                             const QString &title)
    : QObject(window)
    , m_store(store)
    , m_messages(messages)
    , m_window(window)
    , m_title(title)
{
    m_store.setFailureHandler([this](SettingsStore::Status, const QString &location) {
        warnOnce(m_toldWriteFailure,
                 QStringLiteral("設定を保存できません。時計はこのまま動き続けますが、"
                                "変更は次回の起動に引き継がれません。\n\n"
                                "理由: %1。\n"
                                "ファイル: %2")
                     .arg(StoreProblemText::of(m_store.problem()), location));
    });
    // Someone damaged the file while the clock ran; the store kept a copy
    // before writing over it.
    m_store.setDamageHandler([this](const QString &location, const QString &copy) {
        // Shares its flag with reportAtStart, so damage told at start-up keeps later damage in the
        // same run silent.
        warnOnce(m_toldDamage, m_store.damagedWasMoved()
                                   ? QStringLiteral("設定ファイルが大きすぎて読み取れなかったため、"
                                                    "別の名前に移してから新しく保存しました。\n\n"
                                                    "ファイル: %1\n移した先: %2")
                                         .arg(location, copy)
                                   : QStringLiteral("設定ファイルの一部を読み取れなかったため、"
                                                    "元のファイルを残してから保存しました。\n\n"
                                                    "ファイル: %1\n元のファイル: %2")
                                         .arg(location, copy));
    });
}

StoreWarnings::~StoreWarnings()
{
    // The handlers capture this object; left in place, the store's next failure would call into a
    // destroyed one.
    m_store.setFailureHandler({});
    m_store.setDamageHandler({});
}

void StoreWarnings::reportAtStart()
{
    const SettingsStore::Status status = m_store.check();
    if (status == SettingsStore::Status::Ok)
        return;
    const QString location = m_store.location();
    // Tested before the plain FormatError branch, which would otherwise take this case and say the
    // file was read in part.
    if (status == SettingsStore::Status::FormatError && m_store.damagedWasMoved()) {
        warnOnce(m_toldDamage, QStringLiteral("設定ファイルが大きすぎるため読み取らず、"
                                              "別の名前に移しました。初期設定で起動します。"
                                              "\n\n理由: %1。\nファイル: %2\n移した先: %3")
                                   .arg(StoreProblemText::of(m_store.problem()), location,
                                        m_store.damagedCopy()));
    } else if (status == SettingsStore::Status::FormatError) {
        QString text = QStringLiteral("設定ファイルの一部を読み取れませんでした。"
                                      "読み取れた設定で起動します。\n\nファイル: %1")
                           .arg(location);
        if (!m_store.damagedCopy().isEmpty())
            text += QStringLiteral("\n元のファイルはそのまま残してあります: %1")
                        .arg(m_store.damagedCopy());
        warnOnce(m_toldDamage, text);
    } else {
        // Sets no flag, so a later write failure or damage is still told.
        warnLater(QStringLiteral("設定ファイルを読み取れません。"
                                 "初期設定で起動します。\n\n理由: %1。\nファイル: %2")
                      .arg(StoreProblemText::of(m_store.problem()), location));
    }
}

void StoreWarnings::warnOnce(bool &told, const QString &text)
{
    if (told)
        return;
    // Set when the warning is handed on, not when it is shown, so a second failure before the
    // event loop runs adds no second box.
    told = true;
    warnLater(text);
}

void StoreWarnings::warnLater(const QString &text)
{
    // A box shown after the window has gone would keep the program from
    // ending (a session's end waits for it): what the last save could not
    // do goes to standard error.
    if (m_closing) {
        QTextStream(stderr) << QCoreApplication::applicationName() << ": " << text << Qt::endl;
        return;
    }
    // Told after the handler at work has finished, never in its middle.
    QTimer::singleShot(0, this, [this, text] { m_messages.warn(m_window, m_title, text); });
}
