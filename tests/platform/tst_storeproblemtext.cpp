/*
 * Compares the Japanese text that StoreProblemText::of() makes from a StoreProblem with the full
 * sentence expected. Each row of words_data() pairs a problem, built by problem() with just the
 * fields its case needs, with its text, and Qt Test runs words() once per row. No file is touched:
 * paths, owners and errno values are plain input. The comparison is exact, so a change of wording,
 * punctuation or number format needs the same change in its row.
 */
#include "platform/StoreProblemText.h"

#include <QTest>

#include <cerrno>
#include <functional>

// Lets a StoreProblem travel through the test table, from addColumn() to QFETCH. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(StoreProblem)

namespace {

StoreProblem problem(StoreProblem::Kind kind, std::function<void(StoreProblem &)> fill = {})
{
    StoreProblem p;
    p.kind = kind;
    // Rows without details pass no function, and calling an empty std::function would throw.
    // Fields that are not filled keep the defaults of StoreProblem.
    if (fill)
        fill(p);
    return p;
}

} // namespace

// What the store reports, in the words every program's message gives after
// "理由: ": each kind with its paths and numbers, word for word.
class StoreProblemTextTest : public QObject {
    Q_OBJECT

private slots:
    void words_data()
    {
        using Kind = StoreProblem::Kind;
        using Type = StoreProblem::FileType;
        QTest::addColumn<StoreProblem>("problem");
        QTest::addColumn<QString>("words");

        QTest::newRow("none") << problem(Kind::None) << "";
        const std::pair<Type, const char *> types[]{{Type::Fifo, "名前付きパイプ"},
                                                    {Type::Device, "デバイス"},
                                                    {Type::Socket, "ソケット"},
                                                    {Type::Folder, "フォルダー"},
                                                    {Type::Other, "通常のファイル以外"}};
        // One row per file type, with the type's name put into both the row's tag and the expected
        // text. The init capture copies type, because a structured binding cannot be captured by
        // its bare name before C++20.
        for (const auto &[type, name] : types)
            QTest::addRow("not regular: %s", name)
                << problem(Kind::NotRegular, [type = type](StoreProblem &p) { p.fileType = type; })
                << QStringLiteral("通常のファイルではありません（%1）")
                       .arg(QString::fromUtf8(name));
        QTest::newRow("another user's link")
            << problem(Kind::UntrustedLink,
                       [](StoreProblem &p) {
                           p.path = "/home/me/.config/Hoskel.conf";
                           p.owner = 4242;
                           p.target = "/etc/passwd";
                       })
            << "シンボリックリンク /home/me/.config/Hoskel.conf はほかのユーザー（UID 4242）"
               "のもので、リンク先 /etc/passwd の持ち主でもないため、たどりません";
        QTest::newRow("unreadable")
            << problem(Kind::Unreadable, [](StoreProblem &p) { p.error = EACCES; })
            << "読み取れません（権限がありません）";
        QTest::newRow("too large")
            << problem(Kind::TooLarge, [](StoreProblem &p) { p.size = 20000000; })
            << "大きすぎます（20000000 バイト。設定ファイルは 1 MiB まで）";
        // Unlike the row above, no size is set: the text then leaves out the byte count and gives
        // only the limit.
        QTest::newRow("grew too large while read")
            << problem(Kind::TooLarge) << "大きすぎます（設定ファイルは 1 MiB まで）";
        QTest::newRow("read-only file system")
            << problem(Kind::Unwritable, [](StoreProblem &p) { p.error = EROFS; })
            << "書き込めません（読み取り専用のファイルシステムです）";
        // A used-up quota (EDQUOT) is told in the same words as a full disk (ENOSPC), which the
        // row "cannot move aside" uses.
        QTest::newRow("full disk")
            << problem(Kind::Unwritable, [](StoreProblem &p) { p.error = EDQUOT; })
            << "書き込めません（ディスクがいっぱいです）";
        QTest::newRow("owner would change") << problem(Kind::OwnerWouldChange,
                                                       [](StoreProblem &p) {
                                                           p.owner = 1000;
                                                           p.group = 100;
                                                       })
                                            << "書き込むと持ち主（UID 1000、GID 100）が変わって"
                                               "しまうため、書き込みません";
        QTest::newRow("not settings")
            << problem(Kind::NotSettings)
            << "設定ファイルではありません（設定として読める行が一行もありません）。書き換えません";
        QTest::newRow("damaged") << problem(Kind::Damaged) << "設定として読み取れない行があります";
        QTest::newRow("lock held too long")
            << problem(Kind::LockTimeout, [](StoreProblem &p) { p.seconds = 10; })
            << "ほかのプログラムが設定ファイルを 10 秒以上使ったまま応答しません";
        // EPERM reads the same as EACCES in the row "unreadable".
        QTest::newRow("lock file") << problem(Kind::LockUnopenable, [](StoreProblem &p) {
            p.path = "/c/Hoskel.conf.lock";
            p.error = EPERM;
        }) << "ロックファイル /c/Hoskel.conf.lock を開けません（権限がありません）";
        // The limit is 1024 * 1024 = 1048576 bytes and the size is 14 bytes over it. Both appear
        // as plain digits, without grouping.
        QTest::newRow("change too large")
            << problem(Kind::ChangeTooLarge,
                       [](StoreProblem &p) {
                           p.size = 1048590;
                           p.limit = 1048576;
                       })
            << "変更すると設定ファイルが 1048590 バイトになり、上限の 1 MiB（1048576 バイト）を"
               "超えるため、変更しません";
        QTest::newRow("cannot move aside")
            << problem(Kind::CannotMoveAside, [](StoreProblem &p) { p.error = ENOSPC; })
            << "大きすぎる設定ファイルを別の名前に移せません（ディスクがいっぱいです）";
        // No errno is set here, so the text names both possible causes instead of one.
        QTest::newRow("cannot keep a copy") << problem(Kind::CannotKeepCopy)
                                            << "壊れた設定ファイルの控えを残せません（書き込みの権"
                                               "限がないか、ディスクがいっぱいです）";
    }
    void words()
    {
        QFETCH(StoreProblem, problem);
        QFETCH(QString, words);
        QCOMPARE(StoreProblemText::of(problem), words);
    }
};

QTEST_APPLESS_MAIN(StoreProblemTextTest)
#include "tst_storeproblemtext.moc"
