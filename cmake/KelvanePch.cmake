# Precompiled headers. Most of a test's or a window's compile time went to
# parsing the Qt and GoogleTest headers again in each file: each set below is
# compiled once per build by a host target and reused by every target of the
# same kind (REUSE_FROM). Only outside headers are precompiled, so an edit of
# our own headers rebuilds no more than before. GCC takes a precompiled
# header only where the options that shape code match, so programs (-fPIE)
# and libraries (-fPIC) have hosts of their own; where one does not fit, the
# header is read as text and the file still compiles.
option(KELVANE_PCH "Precompile the Qt and GoogleTest headers" ON)
# clang refuses outright a precompiled header built with other sanitizer
# options, and the fuzz build instruments some libraries only.
if(KELVANE_LIBFUZZER)
  set(KELVANE_PCH OFF)
endif()

set(KELVANE_PCH_STANDARD
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <filesystem> <functional>
  <map> <memory> <mutex> <optional> <set> <sstream> <string> <thread> <utility> <vector>)
# The Qt headers most of the windows and their tests include (none of them
# depends on which further Qt modules a target links).
set(KELVANE_PCH_QT
  <QtCore/QCoreApplication> <QtCore/QDir> <QtCore/QElapsedTimer> <QtCore/QFile>
  <QtCore/QFileInfo> <QtCore/QString> <QtCore/QTimer> <QtCore/QUrl> <QtGui/QFontMetrics>
  <QtGui/QGuiApplication> <QtGui/QImage> <QtGui/QMouseEvent> <QtGui/QPainter> <QtGui/QScreen>
  <QtWidgets/QApplication> <QtWidgets/QCheckBox> <QtWidgets/QComboBox> <QtWidgets/QDialog>
  <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QMdiArea> <QtWidgets/QMdiSubWindow>
  <QtWidgets/QMenu> <QtWidgets/QPlainTextEdit> <QtWidgets/QPushButton> <QtWidgets/QSlider>
  <QtWidgets/QStyle> <QtWidgets/QWidget>)
set(KELVANE_PCH_GTEST <gtest/gtest.h>)

# kelvane_pch_host(<name> PROGRAM|LIBRARY HEADERS <headers...> LIBS <targets...>)
function(kelvane_pch_host name kind)
  if(NOT KELVANE_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(kind STREQUAL PROGRAM)
    file(WRITE ${source} "int main() { return 0; }\n")
    add_executable(${name} EXCLUDE_FROM_ALL ${source})
  else()
    file(WRITE ${source} "\n")
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  if(kind STREQUAL PROGRAM)
    kelvane_pch_position_independent(${name})
  endif()
endfunction()

# kelvane_pch_position_independent(<program>): Qt has the programs that link
# it compiled as position-independent code (-fPIC, not -fPIE); the test
# programs that do not link it are compiled so too, so that one precompiled
# header serves every one of them.
function(kelvane_pch_position_independent target)
  if(KELVANE_PCH)
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
endfunction()

# kelvane_use_pch(<target> <host>): the target's files start with the host's
# precompiled headers.
function(kelvane_use_pch target host)
  if(KELVANE_PCH AND TARGET ${host})
    target_precompile_headers(${target} REUSE_FROM ${host})
    # With the standard library's headers precompiled, g++ 12 no longer takes
    # its string concatenation for system code, and reports its known false
    # out-of-bounds copies wherever strings are joined.
    target_compile_options(${target} PRIVATE
                           $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds -Wno-stringop-overflow>)
  endif()
endfunction()
