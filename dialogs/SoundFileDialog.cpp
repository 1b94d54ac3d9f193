#include "dialogs/SoundFileDialog.h"

#include "dialogs/SoundFileInfo.h"
#include "platform/DesktopWindowSystem.h"
#include "platform/SoundPlayer.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString PlayText = QStringLiteral("再生");
const QString StopText = QStringLiteral("停止");

// The sound layer does not report the end of a sound: the button turns back
// into a play button once the file's length has passed, or after this long
// where the length is unknown (the default sound).
constexpr int UnknownLengthMs = 2000;

// The widest format text of the common files.
const QString WidestFormat = QStringLiteral("IEEE 浮動小数点 32 ビット 192000 Hz ステレオ");

} // namespace

SoundFileDialog::SoundFileDialog(SoundPlayer &sound, QWidget *parent)
    : QFileDialog(parent)
    , m_sound(sound)
{
    setOption(QFileDialog::DontUseNativeDialog, true);

    auto *pane = new QGroupBox(QStringLiteral("プレビュー"), this);
    pane->setObjectName(QStringLiteral("previewPane"));
    auto *form = new QFormLayout;
    previewName = new QLabel(pane);
    previewName->setObjectName(QStringLiteral("previewName"));
    previewName->setWordWrap(true);
    previewLength = new QLabel(pane);
    previewLength->setObjectName(QStringLiteral("previewLength"));
    previewFormat = new QLabel(pane);
    previewFormat->setObjectName(QStringLiteral("previewFormat"));
    previewFormat->setWordWrap(true);
    form->addRow(QStringLiteral("ファイル名:"), previewName);
    form->addRow(QStringLiteral("長さ:"), previewLength);
    form->addRow(QStringLiteral("形式:"), previewFormat);
    previewPlay = new QPushButton(PlayText, pane);
    previewPlay->setObjectName(QStringLiteral("previewPlay"));
    previewPlay->setAutoDefault(false);
    auto *column = new QVBoxLayout(pane);
    column->addLayout(form);
    column->addWidget(previewPlay);
    column->addStretch();
    // One width, whatever the file shown, so the list and the name box
    // beside it stay put: that of a wide format on one line, at least 200
    // pixels. A longer text (a reason why a file cannot be played) wraps.
    column->addStrut(200);
    previewFormat->setWordWrap(false);
    previewFormat->setText(WidestFormat);
    pane->setFixedWidth(pane->sizeHint().width());
    previewFormat->clear();
    previewFormat->setWordWrap(true);

    // The dialog's own widgets sit in a grid; the pane takes a new column
    // beside all of its rows.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);

    // The detail view's names give way to the size beside them, which is
    // shown whole; the kind (a sound file) and the date are left out.
    if (auto *details = findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        for (int hidden = 2; hidden < header->count(); ++hidden)
            header->hideSection(hidden);
    }

    m_playEnd = new QTimer(this);
    m_playEnd->setSingleShot(true);
    connect(m_playEnd, &QTimer::timeout, this, [this] {
        m_playing = false;
        previewPlay->setText(PlayText);
    });
    connect(previewPlay, &QPushButton::clicked, this, &SoundFileDialog::previewPlayClick);
    connect(this, &QFileDialog::currentChanged, this, &SoundFileDialog::showPreview);
    // A name typed into the file-name box is previewed as well.
    if (auto *nameBox = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        connect(nameBox, &QLineEdit::textChanged, this, &SoundFileDialog::showTypedName);
    showPreview(QString());
}

void SoundFileDialog::showPreview(const QString &path)
{
    endPreviewSound();
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile()) {
        m_previewPath.clear();
        previewName->clear();
        previewLength->clear();
        previewFormat->clear();
        previewPlay->setEnabled(false);
        return;
    }
    m_previewPath = file.absoluteFilePath();
    const SoundFileInfo info = SoundFileInfo::read(m_previewPath);
    previewName->setText(file.fileName());
    previewLength->setText(info.durationText());
    previewFormat->setText(info.formatText());
    previewPlay->setEnabled(true);
}

void SoundFileDialog::showTypedName(const QString &name)
{
    const QString path = name.isEmpty() ? QString() : directory().absoluteFilePath(name);
    // The name of the file just selected in the list: shown already, and
    // perhaps playing.
    if (!path.isEmpty() && QFileInfo(path).absoluteFilePath() == m_previewPath)
        return;
    showPreview(path);
    // The box's list of matching names would take the next click outside
    // it, on 再生 say, only to close. Once the name names a file, the list
    // closes: after the box has updated it for this text.
    if (!m_previewPath.isEmpty()) {
        if (auto *nameBox = qobject_cast<QLineEdit *>(sender()); nameBox && nameBox->completer())
            QTimer::singleShot(0, nameBox->completer(),
                               [completer = nameBox->completer()] { completer->popup()->hide(); });
    }
}

void SoundFileDialog::previewPlayClick()
{
    if (m_playing) {
        endPreviewSound();
        return;
    }
    if (m_previewPath.isEmpty())
        return;
    const qint64 length = SoundFileInfo::read(m_previewPath).durationMs;
    m_sound.play(m_previewPath);
    m_playing = true;
    previewPlay->setText(StopText);
    m_playEnd->start(length >= 0 ? int(qMin<qint64>(length, 3600 * 1000)) + 100 : UnknownLengthMs);
}

void SoundFileDialog::endPreviewSound()
{
    if (!m_playing)
        return;
    m_playEnd->stop();
    m_sound.stop();
    m_playing = false;
    previewPlay->setText(PlayText);
}

void SoundFileDialog::done(int result)
{
    endPreviewSound();
    QFileDialog::done(result);
}

void SoundFileDialog::showEvent(QShowEvent *event)
{
    QFileDialog::showEvent(event);
    // Over the window that opened it, before the window manager frames it.
    if (!m_placed)
        DesktopWindowSystem::centreOver(this, parentWidget());
    m_placed = true;
}
