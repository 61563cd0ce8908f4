# Shared settings of every Kavelin target: strict warnings and explicit text
# conversions, so that no byte string turns into text without saying how.
function(kv_target_defaults target)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # clang has no -Wshadow=local and would warn about it in every file.
    target_compile_options(${target} PRIVATE -Wall -Wextra $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
      -Wno-missing-field-initializers)
  endif()
endfunction()

# Whether a target reaches a Qt module through what it links, directly or
# through other targets of this tree.
function(kv_reaches target module out)
  set(found OFF)
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(libs)
    foreach(lib IN LISTS libs)
      if(lib STREQUAL module)
        set(found ON)
      elseif(TARGET ${lib} AND NOT lib MATCHES "^Qt6::")
        kv_reaches(${lib} ${module} sub)
        if(sub)
          set(found ON)
        endif()
      endif()
      if(found)
        break()
      endif()
    endforeach()
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every file of a library pays for the same Qt headers, tens of thousands of
# lines each time; a library compiles them once. The headers are those the
# library can see: Core alone, Gui, or Widgets.
set(KV_PCH_CORE <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap>
  <QObject> <QPointer> <QSet> <QString> <QStringList> <QVariant>
  <algorithm> <functional> <memory> <optional> <vector>)
set(KV_PCH_GUI <QColor> <QFont> <QFontMetrics> <QImage> <QKeyEvent> <QPainter> <QPixmap>)
set(KV_PCH_WIDGETS <QAction> <QApplication> <QCheckBox> <QComboBox> <QHeaderView> <QLabel>
  <QLineEdit> <QMenu> <QPushButton> <QToolBar> <QVBoxLayout> <QWidget>)
function(kv_precompile target)
  if(NOT KV_PCH)
    return()
  endif()
  set(headers ${KV_PCH_CORE})
  kv_reaches(${target} Qt6::Gui gui)
  kv_reaches(${target} Qt6::Widgets widgets)
  if(gui OR widgets)
    list(APPEND headers ${KV_PCH_GUI})
  endif()
  if(widgets)
    list(APPEND headers ${KV_PCH_WIDGETS})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# A library of the system: one folder, one target, tests beside it.
function(kv_add_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  kv_target_defaults(${target})
  kv_precompile(${target})
endfunction()

# A QtTest executable registered with ctest. Widgets run offscreen, and the
# tests never see the user's locale or configuration.
function(kv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  kv_target_defaults(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;KV_SOURCE_DIR=${PROJECT_SOURCE_DIR};KV_STAGE_DIR=${KV_STAGE_DIR};KV_PRISTINE_STAGE_DIR=${KV_PRISTINE_STAGE_DIR}"
    TIMEOUT 300)
endfunction()

# A program of the product: it lives in the staged installation.
function(kv_add_program target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  kv_target_defaults(${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${KV_STAGE_DIR}")
endfunction()
