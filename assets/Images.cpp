#include "assets/Images.h"

#include <QString>

static void initAssets()
{
    Q_INIT_RESOURCE(assets);
}

namespace {

QPixmap load(const QString &name)
{
    static const bool ready = (initAssets(), true);
    Q_UNUSED(ready);
    QPixmap pixmap;
    pixmap.load(QStringLiteral(":/images/") + name);
    return pixmap;
}

} // namespace

namespace Images {

QPixmap lamp()
{
    return load(QStringLiteral("lamp.xpm"));
}

QPixmap icon()
{
    return load(QStringLiteral("icon.xpm"));
}

QPixmap frame(int n)
{
    return load(QStringLiteral("frame-%1.xpm").arg(n, 2, 10, QLatin1Char('0')));
}

} // namespace Images
