# Precompiled headers: the Qt and standard headers the sources include most, parsed once per
# set instead of once per source file. Only headers of Qt, the standard library and GoogleTest go
# in; the project's own headers never do, so that changing one of them rebuilds only the sources
# that include it.
#
# Each set is compiled once, by a host target of its own that links only the Qt modules (and
# GoogleTest) the set needs, and every target of the set reuses the host's file (REUSE_FROM).
# GCC takes a precompiled header only where the compiler flags match and every macro defined when
# it was made is defined alike; so the hosts define nothing a user of the set lacks (every target
# compiles with -fPIC, which Qt asks for), and GCC says "-Winvalid-pch" where that fails.
#   core      QtCore and the standard library
#   widgets   core, QtGui and QtWidgets
#   tests     widgets and GoogleTest, for every test executable
# Off by default: with GCC the sets' files are 140-235 MB, and loading one costs about as much
# (mostly in page faults) as parsing the headers a source actually includes, so a clean build
# was no faster, measured source by source.
option(ZV_PRECOMPILED_HEADERS "Build with precompiled headers" OFF)

set(ZV_PCH_CORE
    <algorithm> <atomic> <functional> <memory> <mutex> <optional> <utility> <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList>
    <QLoggingCategory> <QMetaType> <QMutex> <QObject> <QPointer> <QSet> <QString> <QStringList>
    <QTimer> <QUrl> <QVariant> <QVariantMap>)
set(ZV_PCH_WIDGETS ${ZV_PCH_CORE}
    <QColor> <QFont> <QFontMetricsF> <QIcon> <QImage> <QPainter> <QPixmap> <QRectF>
    <QAction> <QApplication> <QLabel> <QMenu> <QPushButton> <QVBoxLayout> <QWidget>)
set(ZV_PCH_TESTS ${ZV_PCH_WIDGETS}
    <thread> <gtest/gtest.h> <QJsonDocument> <QJsonObject> <QProcess> <QThread>)

# zv_precompiled_headers_host(<set> <libraries...>)
# Makes the host of the set, which compiles the set's headers with <libraries> linked.
function(zv_precompiled_headers_host set)
    if(NOT ZV_PRECOMPILED_HEADERS)
        return()
    endif()
    set(host zv_pch_${set})
    set(source ${CMAKE_BINARY_DIR}/pch/${set}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// host of the precompiled headers '${set}'\n")
    add_library(${host} OBJECT ${source})
    set_target_properties(${host} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF AUTORCC OFF)
    target_link_libraries(${host} PRIVATE ${ARGN})
    string(TOUPPER "${set}" upper)
    target_precompile_headers(${host} PRIVATE ${ZV_PCH_${upper}})
endfunction()

# zv_reuse_precompiled_headers(<target> core|widgets|tests)
# <target> uses the precompiled header of the set's host (which must be defined first).
function(zv_reuse_precompiled_headers target set)
    if(NOT ZV_PRECOMPILED_HEADERS)
        return()
    endif()
    if(NOT TARGET zv_pch_${set})
        message(FATAL_ERROR "no precompiled headers '${set}'")
    endif()
    target_precompile_headers(${target} REUSE_FROM zv_pch_${set})
endfunction()

# zv_skip_precompiled_headers_in_moc(<target>)
# The moc file of <target> without the precompiled header, for targets (tests) that rarely have
# a Q_OBJECT class in a header: there the file is empty, and loading the header would cost more
# than compiling it.
function(zv_skip_precompiled_headers_in_moc target)
    if(NOT ZV_PRECOMPILED_HEADERS)
        return()
    endif()
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

if(ZV_PRECOMPILED_HEADERS)
    # Every source compiles as threaded code, as the flags of some libraries (libsecret, GLib)
    # ask anyway: the same macros everywhere let the targets share the precompiled headers.
    add_compile_options(-pthread)
endif()
zv_precompiled_headers_host(core Qt6::Core)
zv_precompiled_headers_host(widgets Qt6::Core Qt6::Gui Qt6::Widgets)
zv_precompiled_headers_host(tests Qt6::Core Qt6::Gui Qt6::Widgets GTest::gtest GTest::gmock)
if(ZV_PRECOMPILED_HEADERS)
    # The tests' header is made with the tests' own optimisation level (GCC checks __OPTIMIZE__).
    target_compile_options(zv_pch_tests PRIVATE ${ZV_TEST_COMPILE_OPTIONS})
endif()
