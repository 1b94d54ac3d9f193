#include "assets/Images.h"

// The pictures are XPM, which is C: compiled in as they are and read by the
// toolkit's own XPM reader, without looking for image format plugins.
#include "assets/images/frame-00.xpm"
#include "assets/images/frame-01.xpm"
#include "assets/images/frame-02.xpm"
#include "assets/images/frame-03.xpm"
#include "assets/images/frame-04.xpm"
#include "assets/images/frame-05.xpm"
#include "assets/images/frame-06.xpm"
#include "assets/images/frame-07.xpm"
#include "assets/images/frame-08.xpm"
#include "assets/images/frame-09.xpm"
#include "assets/images/frame-10.xpm"
#include "assets/images/icon.xpm"
#include "assets/images/lamp.xpm"

#include <array>

namespace Images {

QPixmap lamp()
{
    return QPixmap(::lamp);
}

QPixmap icon()
{
    return QPixmap(::icon);
}

QPixmap frame(int n)
{
    static constexpr std::array<const char *const *, FrameCount> frames{
        frame_00, frame_01, frame_02, frame_03, frame_04, frame_05,
        frame_06, frame_07, frame_08, frame_09, frame_10};
    if (n < 0 || n >= FrameCount)
        return QPixmap();
    return QPixmap(frames[static_cast<std::size_t>(n)]);
}

} // namespace Images
