#include "dialogs/SetTimeSignal.h"

#include "dialogs/DialogKeys.h"
#include "layout/JapaneseFont.h"
#include "layout/Twips.h"
#include "platform/SoundPlayer.h"
#include "settings/SettingsStore.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>

namespace {

// The window's client area and its place on the screen.
constexpr QRect ClientPlace = Twips::rect(1575, 2820, 3735, 2415);

const QString WaveFileTip = QStringLiteral("再生するサウンドファイル名を指定してください");

// A caption wider than its control is condensed to fit rather than cut off.
void fitCaption(QAbstractButton *button, int chrome)
{
    button->setFont(JapaneseFont::fitted(button->font(), button->text(), button->width() - chrome));
}

} // namespace

SetTimeSignal::SetTimeSignal(SettingsStore &store, SoundPlayer &sound, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_store(store)
    , m_sound(sound)
{
    setObjectName(QStringLiteral("SetTimeSignal"));
    setWindowTitle(QStringLiteral("時報設定"));
    // No icon of its own, and not the clock's either, which a dialog would
    // otherwise take from its owner.
    setWindowIcon(QIcon());
    setGeometry(ClientPlace);
    setFixedSize(ClientPlace.size());
    // A Japanese proportional face at 9 points, the dialogs' own size.
    setFont(JapaneseFont::label(9));
    createControls();
    formLoad();
}

void SetTimeSignal::createControls()
{
    auto place = [](QWidget *w, const char *name, int left, int top, int width, int height) {
        w->setObjectName(QLatin1String(name));
        w->setGeometry(Twips::rect(left, top, width, height));
    };
    auto button = [this, &place](const char *name, const QString &text, int left, int top,
                                 int width, int height, const QString &tip) {
        auto *b = new QPushButton(text, this);
        place(b, name, left, top, width, height);
        b->setToolTip(tip);
        // No default button: Enter presses only the one with the focus.
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    auto option = [this, &place](const char *name, const QString &text, int top, int width,
                                 const QString &tip) {
        auto *o = new QRadioButton(text, this);
        place(o, name, 120, top, width, 255);
        o->setToolTip(tip);
        return o;
    };

    txtWaveFile = new QLineEdit(this);
    place(txtWaveFile, "txtWaveFile", 120, 1200, 3495, 270);

    OptTSigNo = option("OptTSigNo", QStringLiteral("時報をならさない"), 120, 1695,
                       QStringLiteral("時報をならさないようにします"));
    OptTSigBeep = option("OptTSigBeep", QStringLiteral("時報にビープ音をならす"), 480, 2175,
                         QStringLiteral("ビープ音にて時報をならします"));
    OptTSigWave = option("OptTSigWave", QStringLiteral("時報にWAVEファイルをならす"), 840, 2655,
                         QStringLiteral("WAVEファイルにて時報をならします"));

    cmdBeepTest = button("cmdBeepTest", QStringLiteral("テスト"), 2880, 480, 735, 255,
                         QStringLiteral("ビープ音の再生テストをします"));
    cmdWaveTest = button("cmdWaveTest", QStringLiteral("テスト"), 2880, 840, 735, 255,
                         QStringLiteral("WAVEの再生テストをします"));
    cmdReferTo = button("cmdReferTo", QStringLiteral("参照"), 2880, 1560, 735, 255, QString());
    cmdOK = button("cmdOK", QStringLiteral("OK"), 120, 1920, 1695, 375,
                   QStringLiteral("上記の設定を有効にしこのウインドウを閉じます"));
    cmdCancel = button("cmdCancel", QStringLiteral("キャンセル"), 1920, 1920, 1695, 375,
                       QStringLiteral("設定をせずにこのウインドウを閉じます"));
    // For screen readers: the file box has no label, and the two テスト
    // buttons differ only by where they stand.
    txtWaveFile->setAccessibleName(QStringLiteral("時報のWAVEファイル"));
    cmdBeepTest->setAccessibleName(QStringLiteral("ビープ音のテスト"));
    cmdWaveTest->setAccessibleName(QStringLiteral("WAVEファイルのテスト"));

    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth)
                          + style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) + 2;
    for (QRadioButton *o : {OptTSigNo, OptTSigBeep, OptTSigWave})
        fitCaption(o, indicator);
    for (QPushButton *b : {cmdBeepTest, cmdWaveTest, cmdReferTo, cmdOK, cmdCancel})
        fitCaption(b, 6);

    QWidget *order[] = {txtWaveFile, OptTSigNo,  OptTSigBeep, OptTSigWave, cmdBeepTest,
                        cmdWaveTest, cmdReferTo, cmdOK,       cmdCancel};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // The options are one stop of the tab order, at the selected one; the
    // arrow keys move the selection within them.
    for (QRadioButton *o : options()) {
        o->installEventFilter(this);
        connect(o, &QRadioButton::toggled, this, &SetTimeSignal::updateOptionTabStop);
    }
    updateOptionTabStop();

    // An option raises its handler whenever it becomes selected, by the user
    // or by the program; the handler itself looks whether it is selected.
    connect(OptTSigNo, &QRadioButton::toggled, this, &SetTimeSignal::OptTSigNoClick);
    connect(OptTSigBeep, &QRadioButton::toggled, this, &SetTimeSignal::OptTSigBeepClick);
    connect(OptTSigWave, &QRadioButton::toggled, this, &SetTimeSignal::OptTSigWaveClick);
    connect(cmdBeepTest, &QPushButton::clicked, this, &SetTimeSignal::cmdBeepTestClick);
    connect(cmdWaveTest, &QPushButton::clicked, this, &SetTimeSignal::cmdWaveTestClick);
    connect(cmdReferTo, &QPushButton::clicked, this, &SetTimeSignal::cmdReferToClick);
    connect(cmdOK, &QPushButton::clicked, this, &SetTimeSignal::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &SetTimeSignal::cmdCancelClick);
}

// cppcheck-suppress unusedFunction ; tests answer the file dialog through it
void SetTimeSignal::setFileDialogRunner(ClockModule::FileDialogRunner runner)
{
    m_fileDialogRunner = std::move(runner);
}

void SetTimeSignal::formLoad()
{
    m_soundMode = m_store.get(Keys::SoundMode);
    m_waveFile = m_store.get(Keys::WaveFile);
    txtWaveFile->setText(m_waveFile);
    switch (m_soundMode) {
    case 0:
        OptTSigNo->setChecked(true);
        break;
    case 1:
        OptTSigBeep->setChecked(true);
        break;
    case 2:
        OptTSigWave->setChecked(true);
        break;
    default: // no option: the controls stay as laid out
        break;
    }
}

// --- the options ----------------------------------------------------------

void SetTimeSignal::setButtons(bool beepTest, bool waveTest, bool referTo)
{
    cmdBeepTest->setEnabled(beepTest);
    cmdWaveTest->setEnabled(waveTest);
    cmdReferTo->setEnabled(referTo);
}

void SetTimeSignal::OptTSigNoClick()
{
    if (!OptTSigNo->isChecked())
        return;
    setButtons(false, false, false);
    txtWaveFile->setReadOnly(true);
    setBoxBackground(BoxBackground::ScrollBar);
    txtWaveFile->setToolTip(QString());
    m_sound.stop();
}

void SetTimeSignal::OptTSigBeepClick()
{
    if (!OptTSigBeep->isChecked())
        return;
    setButtons(true, false, false);
    txtWaveFile->setReadOnly(true);
    setBoxBackground(BoxBackground::ScrollBar);
    txtWaveFile->setToolTip(QString());
    m_sound.stop();
}

void SetTimeSignal::OptTSigWaveClick()
{
    if (!OptTSigWave->isChecked())
        return;
    setButtons(false, true, true);
    txtWaveFile->setReadOnly(false);
    setBoxBackground(BoxBackground::CaptionText);
    txtWaveFile->setToolTip(WaveFileTip);
    m_sound.stop();
}

// The file box follows two colours of the desktop's scheme. The desktop
// palette has no roles of these names, so each maps to its nearest role:
//  - the scroll-bar colour (the grey of a scroll bar's track, shown on the
//    read-only box) -> QPalette::Button, the face colour that scroll bars,
//    buttons and other chrome are drawn in;
//  - the title-bar text colour of the active window (shown on the editable
//    box) -> QPalette::HighlightedText, the text colour drawn on the
//    highlight colour, which is what the active title bar's colour is
//    closest to.
// The laid-out box keeps the standard field colour, QPalette::Base.
void SetTimeSignal::setBoxBackground(BoxBackground background)
{
    m_boxBackground = background;
    QPalette colours = palette();
    switch (background) {
    case BoxBackground::Standard:
        break;
    case BoxBackground::ScrollBar:
        colours.setColor(QPalette::Base, colours.color(QPalette::Button));
        break;
    case BoxBackground::CaptionText:
        colours.setColor(QPalette::Base, colours.color(QPalette::HighlightedText));
        break;
    }
    // Where a scheme gives the box's text nearly the colour of its new
    // background (light text on a dark desktop), the text turns black or
    // white, whichever stands out, so that the path stays readable.
    const QColor base = colours.color(QPalette::Base);
    const QColor text = colours.color(QPalette::Text);
    if (background != BoxBackground::Standard && qAbs(base.lightness() - text.lightness()) < 96)
        colours.setColor(QPalette::Text, base.lightness() < 128 ? Qt::white : Qt::black);
    txtWaveFile->setPalette(colours);
}

void SetTimeSignal::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A new colour scheme of the desktop reaches the box as well.
    if (event->type() == QEvent::PaletteChange && txtWaveFile)
        setBoxBackground(m_boxBackground);
}

// --- the buttons ----------------------------------------------------------

void SetTimeSignal::cmdBeepTestClick()
{
    m_sound.beep();
}

void SetTimeSignal::cmdWaveTestClick()
{
    m_sound.play(txtWaveFile->text());
}

QString SetTimeSignal::waveFileText() const
{
    return txtWaveFile->text();
}

void SetTimeSignal::cmdReferToClick()
{
    m_sound.stop();
    const QString filter =
        QStringLiteral("Waveﾌｧｲﾙ(*.WAV)") + QChar(0) + QStringLiteral("*.wav") + QChar(0);
    const QString start = ClockModule::DirectoryOfPath(txtWaveFile->text());
    txtWaveFile->setText(
        ClockModule::ChooseSoundFile(this, filter, start, m_sound, m_fileDialogRunner));
}

void SetTimeSignal::cmdOKClick()
{
    // The mode and its file are one change: the file holds both or neither.
    SettingsStore::Change change;
    if (OptTSigNo->isChecked()) {
        change.set(Keys::SoundMode, 0);
    } else if (OptTSigBeep->isChecked()) {
        change.set(Keys::SoundMode, 1);
    } else if (OptTSigWave->isChecked()) {
        change.set(Keys::SoundMode, 2);
        change.set(Keys::WaveFile, txtWaveFile->text());
    }
    if (!change.isEmpty())
        m_store.apply(change);
    accept();
    m_sound.stop();
}

void SetTimeSignal::cmdCancelClick()
{
    reject();
    m_sound.stop();
}

std::array<QRadioButton *, 3> SetTimeSignal::options() const
{
    return {OptTSigNo, OptTSigBeep, OptTSigWave};
}

void SetTimeSignal::updateOptionTabStop()
{
    // The selected option takes the tab stop; with none selected, the first.
    QRadioButton *stop = OptTSigNo;
    for (QRadioButton *o : options()) {
        if (o->isChecked())
            stop = o;
    }
    for (QRadioButton *o : options())
        o->setFocusPolicy(o == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool SetTimeSignal::eventFilter(QObject *watched, QEvent *event)
{
    // An arrow key moves to the next or the previous option, round the
    // group, and selects it as it goes, as option buttons do.
    const auto all = options();
    const auto at = std::find(all.begin(), all.end(), watched);
    if (at == all.end() || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        step = -1;
        break;
    default:
        return false;
    }
    const int count = int(all.size());
    const int next = (int(at - all.begin()) + step + count) % count;
    all[next]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    all[next]->click();
    return true;
}

void SetTimeSignal::keyPressEvent(QKeyEvent *event)
{
    if (!DialogKeys::handle(this, event))
        QDialog::keyPressEvent(event);
}

void SetTimeSignal::closeEvent(QCloseEvent *event)
{
    // Closed by the window manager (its close button, Alt+F4): as Cancel,
    // which also stops a test sound.
    if (isVisible())
        cmdCancelClick();
    QDialog::closeEvent(event);
}
