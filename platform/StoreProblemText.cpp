/*
 * Words a settings store problem as a Japanese clause, chosen by its kind. Each kind uses just the
 * fields its wording needs, such as the owner, the size or the error number. File types and error
 * numbers are worded by two helpers, whose results go into the clause in brackets.
 */
#include "platform/StoreProblemText.h"

#include <cerrno>
#include <cstring>

namespace StoreProblemText {

namespace {

QString typeOf(StoreProblem::FileType type)
{
    switch (type) {
    case StoreProblem::FileType::Fifo:
        return QStringLiteral("名前付きパイプ");
    case StoreProblem::FileType::Device:
        return QStringLiteral("デバイス");
    case StoreProblem::FileType::Socket:
        return QStringLiteral("ソケット");
    case StoreProblem::FileType::Folder:
        return QStringLiteral("フォルダー");
    case StoreProblem::FileType::Other:
        break;
    }
    // Other and a value outside the enum end here, so the brackets are not left empty.
    return QStringLiteral("通常のファイル以外");
}

} // namespace

QString ofError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("権限がありません");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです");
    // A used-up quota reads as a full disk: either way there is no room to write.
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクがいっぱいです");
    default:
        // The C library's text is in the locale's encoding, and may be in another language than
        // the clauses here.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString of(const StoreProblem &p)
{
    using Kind = StoreProblem::Kind;
    // Without a default case a compiler can warn of a kind that has no wording. None ends in the
    // null string below.
    switch (p.kind) {
    case Kind::None:
        break;
    case Kind::NotRegular:
        return QStringLiteral("通常のファイルではありません（%1）").arg(typeOf(p.fileType));
    case Kind::UntrustedLink:
        return QStringLiteral("シンボリックリンク %1 はほかのユーザー（UID %2）のもので、"
                              "リンク先 %3 の持ち主でもないため、たどりません")
            .arg(p.path)
            .arg(p.owner)
            .arg(p.target);
    case Kind::Unreadable:
        return QStringLiteral("読み取れません（%1）").arg(ofError(p.error));
    case Kind::TooLarge:
        // A negative size stands for an unknown one: -1 gives the text without a number, 2097152
        // the text with it.
        return p.size < 0 ? QStringLiteral("大きすぎます（設定ファイルは 1 MiB まで）")
                          : QStringLiteral("大きすぎます（%1 バイト。設定ファイルは 1 MiB まで）")
                                .arg(p.size);
    case Kind::Unwritable:
        return QStringLiteral("書き込めません（%1）").arg(ofError(p.error));
    case Kind::OwnerWouldChange:
        return QStringLiteral("書き込むと持ち主（UID %1、GID %2）が変わってしまうため、"
                              "書き込みません")
            .arg(p.owner)
            .arg(p.group);
    case Kind::NotSettings:
        return QStringLiteral("設定ファイルではありません（設定として読める行が一行もありません）。"
                              "書き換えません");
    case Kind::Damaged:
        return QStringLiteral("設定として読み取れない行があります");
    case Kind::LockTimeout:
        return QStringLiteral("ほかのプログラムが設定ファイルを %1 秒以上使ったまま応答しません")
            .arg(p.seconds);
    case Kind::LockUnopenable:
        return QStringLiteral("ロックファイル %1 を開けません（%2）").arg(p.path, ofError(p.error));
    case Kind::ChangeTooLarge:
        return QStringLiteral("変更すると設定ファイルが %1 バイトになり、"
                              "上限の 1 MiB（%2 バイト）を超えるため、変更しません")
            .arg(p.size)
            .arg(p.limit);
    case Kind::CannotMoveAside:
        return QStringLiteral("大きすぎる設定ファイルを別の名前に移せません（%1）")
            .arg(ofError(p.error));
    // No error number is read here, so the text names both causes.
    case Kind::CannotKeepCopy:
        return QStringLiteral("壊れた設定ファイルの控えを残せません"
                              "（書き込みの権限がないか、ディスクがいっぱいです）");
    }
    return {};
}

} // namespace StoreProblemText
