#include "tools/migrate/Main.h"

#include "platform/StoreProblemText.h"
#include "settings/SettingKey.h"

#include <array>
#include <utility>

namespace kivregm {

namespace {

const QString Marker = QStringLiteral("Yes");

// Old key, read with its own default, and the key it becomes.
const std::array<std::pair<SettingKey, SettingKey>, 7> CopyTable{{
    {Keys::OldWexEnabled, Keys::KivEnabled},
    {Keys::OldWexInterval, Keys::KivInterval},
    {Keys::OldSetPosition, Keys::SetPosition},
    {Keys::OldSetPositionLeft, Keys::SetPositionLeft},
    {Keys::OldSetPositionTop, Keys::SetPositionTop},
    {Keys::OldSize, Keys::Size},
    {Keys::OldWinpos, Keys::Winpos},
}};

} // namespace

Main::Main(SettingsStore &store)
    : m_store(store)
{}

bool Main::formLoad()
{
    return MigrateOldSettings();
}

bool Main::MigrateOldSettings()
{
    // An unreadable store would read as one without old settings.
    if (const auto status = m_store.check(); status == SettingsStore::Status::AccessError)
        return fail(QStringLiteral("読み取り"), status);

    if (m_store.read(Keys::OldInstall) != Marker)
        return true;

    // One change: the new values and the old section's end reach the file
    // together, or nothing does and the old settings stay for another run.
    // A section gone already was removed by the delete tool meanwhile, which
    // is all its delete is for.
    SettingsStore::Change change;
    for (const auto &[oldKey, newKey] : CopyTable)
        change.write(newKey, m_store.read(oldKey));
    change.deleteSection(Keys::Old);
    if (const auto status = m_store.apply(change); status != SettingsStore::Status::Ok) {
        const SettingKey &first = CopyTable.front().second;
        return fail(QStringLiteral("%1/%2 ほか %3 項目の書き込みと %4 の削除")
                        .arg(first.section, first.key)
                        .arg(CopyTable.size() - 1)
                        .arg(Keys::Old),
                    status);
    }
    return true;
}

bool Main::fail(const QString &what, SettingsStore::Status status)
{
    const QString reason =
        !m_store.problem().isNone() ? StoreProblemText::of(m_store.problem()) + u'。'
        : status == SettingsStore::Status::AccessError
            ? QStringLiteral("設定ファイルまたはそのフォルダーを読み書きできません。")
            : QStringLiteral("設定ファイルの内容が壊れています。");
    m_failure = QStringLiteral("Ver1.07のレジストリを移行できませんでした（%1に失敗）。\n\n"
                               "理由: %2\nファイル: %3\n\n"
                               "旧バージョンの設定はそのまま残してあります。"
                               "原因を取り除いてから、もう一度実行してください。")
                    .arg(what, reason, m_store.location());
    return false;
}

} // namespace kivregm
