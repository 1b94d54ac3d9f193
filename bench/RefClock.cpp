// velmora-refclock: the clock's visible work done the plain way, and nothing
// else; the benchmark's yardstick for what a clock in this toolkit costs.
//
//   velmora-refclock [--interval MS]
//
// A black window with the clock's two labels and ten lamps, in the same
// places and faces: every 150 ms both labels are set to the time and the
// date, each read on its own; every MS (83) one step of the same swing
// shows and hides the lamps, each lamp a label that scales the lamp picture.
// No menu, no settings, no sound; the lamp picture is read the usual way,
// from the resources by its name (refclock.qrc beside this file).
#include "layout/JapaneseFont.h"
#include "model/Pendulum.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QTime>
#include <QTimer>
#include <QWidget>
#include <array>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int interval = Pendulum::DefaultInterval;
    const QStringList args = QApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--interval"));
    if (at > 0 && at + 1 < args.size())
        interval = args.at(at + 1).toInt();

    QWidget window;
    window.setWindowTitle(QStringLiteral("velmora-refclock"));
    QPalette black = window.palette();
    black.setColor(QPalette::Window, Qt::black);
    window.setPalette(black);
    window.setAutoFillBackground(true);
    window.setFixedSize(290, 209);

    QPalette yellow;
    yellow.setColor(QPalette::WindowText, QColor(255, 255, 0));
    auto label = [&](const QRect &place, qreal points, const QString &sample) {
        auto *l = new QLabel(&window);
        l->setGeometry(place);
        l->setAlignment(Qt::AlignCenter);
        l->setPalette(yellow);
        l->setFont(JapaneseFont::fitted(JapaneseFont::label(points), sample, place.width()));
        return l;
    };
    QLabel *time = label(QRect(56, 24, 177, 41), 36, QStringLiteral("00:00:00"));
    QLabel *date = label(QRect(88, 72, 113, 17), 14.25, QStringLiteral("00-00-0000"));

    std::array<QLabel *, Pendulum::LampCount> lamps{};
    const QPixmap lamp(QStringLiteral(":/images/lamp.xpm"));
    for (int i = 0; i < Pendulum::LampCount; ++i) {
        lamps[i] = new QLabel(&window);
        lamps[i]->setGeometry(
            QRect(Pendulum::LampPlaces[i], QSize(Pendulum::LampSize, Pendulum::LampSize)));
        lamps[i]->setPixmap(lamp);
        lamps[i]->setScaledContents(true);
        lamps[i]->hide();
    }

    auto tick = [&] {
        time->setText(QTime::currentTime().toString(u"hh:mm:ss"));
        date->setText(QDate::currentDate().toString(u"MM-dd-yyyy"));
    };
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, tick);
    clock.start(150);

    int step = 0;
    QTimer pendulum;
    QObject::connect(&pendulum, &QTimer::timeout, [&] {
        LampStep::run(Pendulum::Steps, step,
                      [&](int i, bool visible) { lamps[i]->setVisible(visible); });
    });
    pendulum.start(interval);

    tick();
    window.show();
    return QApplication::exec();
}
