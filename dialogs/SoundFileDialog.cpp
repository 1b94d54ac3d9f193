#include "dialogs/SoundFileDialog.h"

#include "dialogs/SoundFileReader.h"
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
// Shown while a file's facts are on their way.
const QString ReadingText = QStringLiteral("読み込み中…");
// A read that takes longer than this is shown as under way.
constexpr int SlowReadMs = 150;

// The widest format text of the common files.
const QString WidestFormat = QStringLiteral("IEEE 浮動小数点 32 ビット 192000 Hz ステレオ");

} // namespace

SoundFileDialog::SoundFileDialog(SoundPlayer &sound, QWidget *parent)
    : QFileDialog(parent)
    , m_sound(sound)
    , m_reader(new SoundFileReader(this))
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

    m_slowRead = new QTimer(this);
    m_slowRead->setSingleShot(true);
    m_slowRead->setInterval(SlowReadMs);
    connect(m_slowRead, &QTimer::timeout, this, &SoundFileDialog::showReading);
    connect(m_reader, &SoundFileReader::factsRead, this, &SoundFileDialog::showFacts);
    connect(&m_sound, &SoundPlayer::fileEnded, this, &SoundFileDialog::previewEnded);
    connect(previewPlay, &QPushButton::clicked, this, &SoundFileDialog::previewPlayClick);
    connect(this, &QFileDialog::currentChanged, this, &SoundFileDialog::showPreview);
    // A name typed into the file-name box is previewed as well.
    m_nameBox = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (m_nameBox)
        connect(m_nameBox, &QLineEdit::textChanged, this, &SoundFileDialog::showTypedName);
    showPreview(QString());
}

void SoundFileDialog::showPreview(const QString &path)
{
    endPreviewSound();
    clearPreview();
    if (path.isEmpty())
        return;
    // Nothing here touches the file: whether it is one at all comes with
    // its facts. Most come at once; a file slow to answer shows its name
    // and that its facts are on their way.
    m_previewPath = QFileInfo(path).absoluteFilePath();
    m_reader->read(m_previewPath);
    m_slowRead->start();
}

void SoundFileDialog::showReading()
{
    previewName->setText(QFileInfo(m_previewPath).fileName());
    previewFormat->setText(ReadingText);
}

void SoundFileDialog::showFacts(const QString &path, const SoundFileInfo &info)
{
    if (path != m_previewPath)
        return;
    m_slowRead->stop();
    if (!info.isFile) {
        clearPreview();
        return;
    }
    previewName->setText(QFileInfo(path).fileName());
    previewLength->setText(info.durationText());
    previewFormat->setText(info.formatText());
    previewPlay->setEnabled(true);
    // The box's list of matching names would take the next click outside
    // it, on 再生 say, only to close. Once a typed name names a file, the
    // list closes.
    if (m_nameBox && m_nameBox->completer() && !m_nameBox->text().isEmpty()
        && QFileInfo(directory().absoluteFilePath(m_nameBox->text())).absoluteFilePath() == path)
        m_nameBox->completer()->popup()->hide();
}

void SoundFileDialog::clearPreview()
{
    m_reader->cancel();
    m_slowRead->stop();
    m_previewPath.clear();
    previewName->clear();
    previewLength->clear();
    previewFormat->clear();
    previewPlay->setEnabled(false);
}

void SoundFileDialog::showTypedName(const QString &name)
{
    const QString path = name.isEmpty() ? QString() : directory().absoluteFilePath(name);
    // The name of the file just selected in the list: shown already, and
    // perhaps playing.
    if (!path.isEmpty() && QFileInfo(path).absoluteFilePath() == m_previewPath)
        return;
    showPreview(path);
}

void SoundFileDialog::previewPlayClick()
{
    if (m_playing) {
        endPreviewSound();
        return;
    }
    // Enabled only once the file's facts are shown: it is a file, and the
    // sound layer opens it on a thread of its own.
    if (m_previewPath.isEmpty() || !previewPlay->isEnabled())
        return;
    m_sound.play(m_previewPath);
    m_playing = true;
    previewPlay->setText(StopText);
}

// The sound layer tells the end of the file it played last: the preview's,
// or another sound that took its place.
void SoundFileDialog::previewEnded()
{
    if (!m_playing)
        return;
    m_playing = false;
    previewPlay->setText(PlayText);
}

void SoundFileDialog::endPreviewSound()
{
    if (!m_playing)
        return;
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
