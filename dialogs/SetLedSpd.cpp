#include "dialogs/SetLedSpd.h"

#include "assets/Images.h"
#include "dialogs/DialogKeys.h"
#include "dialogs/FocusScrollBar.h"
#include "layout/JapaneseFont.h"
#include "layout/Twips.h"
#include "model/Pendulum.h"
#include "model/PendulumSpeed.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {

constexpr QSize ClientSize = Twips::size(3375, 1575);
constexpr QPoint LaidOutPlace = Twips::point(3945, 2955);
constexpr int SliderLaidOutValue = 20;
constexpr int SliderLargeChange = 100;
constexpr qreal ValueFontSize = 15.75;
constexpr int ValueInset = 2; // pixels between the value and its box

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &tip,
                    QRect place)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setGeometry(place);
    // Neither Enter nor Esc stands for a button here.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

SetLedSpd::SetLedSpd(PendulumSpeed &pendulum, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_pendulum(pendulum)
{
    setObjectName(QStringLiteral("SetLedSpd"));
    setWindowTitle(QStringLiteral("LED速度設定"));
    setWindowIcon(Images::icon());
    // The controls sit at fixed places; a larger window would only show
    // empty space, so the size is kept.
    setFixedSize(ClientSize);
    move(LaidOutPlace);
    createControls();
    formLoad();
}

void SetLedSpd::createControls()
{
    LedSpdLbl = new QLabel(QStringLiteral("1000"), this);
    LedSpdLbl->setObjectName(QStringLiteral("LedSpdLbl"));
    LedSpdLbl->setGeometry(Twips::rect(120, 120, 855, 375));
    LedSpdLbl->setFrameStyle(QFrame::Box | QFrame::Plain);
    LedSpdLbl->setLineWidth(1);
    LedSpdLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The widest value keeps off the border, condensed where the installed
    // face draws its digits wider than the layout's.
    LedSpdLbl->setMargin(ValueInset);
    LedSpdLbl->setFont(JapaneseFont::fitted(JapaneseFont::label(ValueFontSize),
                                            QString::number(Pendulum::MaxInterval),
                                            LedSpdLbl->contentsRect().width() - 2 * ValueInset));

    cmdDef =
        button(this, "cmdDef", QStringLiteral("デフォルト"),
               QStringLiteral("速度を初期値に設定します。"), Twips::rect(1680, 120, 1575, 375));

    LedSpdScroll = new FocusScrollBar(Qt::Horizontal, this);
    LedSpdScroll->setObjectName(QStringLiteral("LedSpdScroll"));
    LedSpdScroll->setGeometry(Twips::rect(120, 600, 3135, 375));
    LedSpdScroll->setRange(Pendulum::MinInterval, Pendulum::MaxInterval);
    LedSpdScroll->setPageStep(SliderLargeChange);
    LedSpdScroll->setSingleStep(1);
    LedSpdScroll->setValue(SliderLaidOutValue);
    LedSpdScroll->setFocusPolicy(Qt::StrongFocus);
    LedSpdScroll->setAccessibleName(QStringLiteral("ＬＥＤ速度（ミリ秒）"));
    // Without tracking the value stays put while the thumb is dragged and
    // takes the thumb's place once, at the release: valueChanged is then
    // exactly Change, and sliderMoved is Scroll.
    LedSpdScroll->setTracking(false);
    LedSpdScroll->installEventFilter(this);

    cmdOK = button(this, "cmdOK", QStringLiteral("設定"),
                   QStringLiteral("上の数字で速度を設定しこのウィンドウを閉じます。"),
                   Twips::rect(120, 1080, 975, 375));
    cmdOK->setEnabled(false);
    cmdCancel =
        button(this, "cmdCancel", QStringLiteral("キャンセル"),
               QStringLiteral("このウィンドウを閉じます。"), Twips::rect(1200, 1080, 975, 375));
    cmdRen =
        button(this, "cmdRen", QStringLiteral("更新"),
               QStringLiteral("上の数字で速度を設定します。"), Twips::rect(2280, 1080, 975, 375));
    cmdRen->setEnabled(false);

    // The label between cmdCancel and cmdDef never takes the focus.
    setTabOrder(LedSpdScroll, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, cmdDef);
    setTabOrder(cmdDef, cmdRen);
    LedSpdScroll->setFocus();

    connect(LedSpdScroll, &QScrollBar::valueChanged, this, &SetLedSpd::LedSpdScrollChange);
    connect(LedSpdScroll, &QScrollBar::sliderMoved, this, &SetLedSpd::LedSpdScrollScroll);
    connect(cmdDef, &QPushButton::clicked, this, &SetLedSpd::cmdDefClick);
    connect(cmdRen, &QPushButton::clicked, this, &SetLedSpd::cmdRenClick);
    connect(cmdOK, &QPushButton::clicked, this, &SetLedSpd::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &SetLedSpd::cmdCancelClick);
}

void SetLedSpd::formLoad()
{
    m_speedDialogArmed = false;
    // The store keeps a stored interval within the key's range. One the
    // pendulum was given otherwise shows as the slider's nearest bound (the
    // slider keeps its value in its range), and the pendulum keeps its speed
    // until a value is applied.
    LedSpdScroll->setValue(m_pendulum.interval());
}

void SetLedSpd::LedSpdScrollChange()
{
    if (!m_speedDialogArmed) {
        m_speedDialogArmed = true;
    } else if (!cmdRen->isEnabled()) {
        cmdRen->setEnabled(true);
        cmdOK->setEnabled(true);
    }
    LedSpdLbl->setText(QString::number(LedSpdScroll->value()));
}

void SetLedSpd::LedSpdScrollScroll()
{
    // While the thumb is held, its place is the value it will take.
    LedSpdLbl->setText(QString::number(LedSpdScroll->sliderPosition()));
}

void SetLedSpd::cmdDefClick()
{
    LedSpdScroll->setValue(Pendulum::DefaultInterval);
}

void SetLedSpd::applyValue()
{
    m_pendulum.apply(LedSpdScroll->value());
}

void SetLedSpd::cmdRenClick()
{
    applyValue();
}

void SetLedSpd::cmdOKClick()
{
    applyValue();
    close();
}

void SetLedSpd::cmdCancelClick()
{
    close();
}

void SetLedSpd::keyPressEvent(QKeyEvent *event)
{
    if (!DialogKeys::handle(this, event))
        QDialog::keyPressEvent(event);
}

bool SetLedSpd::eventFilter(QObject *watched, QEvent *event)
{
    // A horizontal QScrollBar inverts its controls so that the wheel scrolls
    // the natural way, and with them the arrow keys: Right would make the
    // value smaller. The keys here move the thumb the way they point, by
    // one step or by a page.
    if (watched == LedSpdScroll && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
        switch (key->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down:
            action = QAbstractSlider::SliderSingleStepAdd;
            break;
        case Qt::Key_Left:
        case Qt::Key_Up:
            action = QAbstractSlider::SliderSingleStepSub;
            break;
        case Qt::Key_PageDown:
            action = QAbstractSlider::SliderPageStepAdd;
            break;
        case Qt::Key_PageUp:
            action = QAbstractSlider::SliderPageStepSub;
            break;
        case Qt::Key_Home:
            action = QAbstractSlider::SliderToMinimum;
            break;
        case Qt::Key_End:
            action = QAbstractSlider::SliderToMaximum;
            break;
        default:
            return false;
        }
        LedSpdScroll->triggerAction(action);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
