# Precompiled headers: without them, most of the time of a build goes into
# reading the toolkit's headers again for every source file. They are
# compiled once, by velmora_pch below, and reused by the libraries and
# programs that link Qt Widgets (REUSE_FROM needs the same compiler flags,
# which velmora_options gives every target). The settings and the migration
# tool link Qt Core alone and go without, so a Gui or Widgets class stays out
# of their reach; so do the assets, which have little to read, and the tests,
# whose flags differ. While the headers compile, the targets that go without
# compile beside them.
#
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them, for instance to
# check that every file includes what it uses.

set(velmora_pch_headers
    <QApplication>
    <QByteArray>
    <QCoreApplication>
    <QDialog>
    <QDir>
    <QFile>
    <QFileInfo>
    <QGuiApplication>
    <QIcon>
    <QImage>
    <QLabel>
    <QObject>
    <QPainter>
    <QPixmap>
    <QPushButton>
    <QString>
    <QStringList>
    <QTextStream>
    <QTimer>
    <QWidget>
    <QtGlobal>
    <array>
    <functional>
    <memory>
    <optional>
    <vector>)

# The target that compiles them, defined before the layers so that the build
# starts with it: everything that uses it waits for it.
set(velmora_pch_source ${PROJECT_BINARY_DIR}/pch/Precompiled.cpp)
file(CONFIGURE OUTPUT ${velmora_pch_source}
     CONTENT "// The precompiled headers' own translation unit: empty.\n")
add_library(velmora_pch OBJECT ${velmora_pch_source})
target_link_libraries(velmora_pch PRIVATE velmora_options Qt6::Widgets)
target_precompile_headers(velmora_pch PRIVATE ${velmora_pch_headers})

# velmora_use_precompiled_headers(TARGET...): each TARGET uses them.
function(velmora_use_precompiled_headers)
    foreach(target IN LISTS ARGN)
        target_precompile_headers(${target} REUSE_FROM velmora_pch)
    endforeach()
endfunction()
