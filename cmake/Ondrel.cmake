# One static library per subsystem folder. Sources are listed by the folder's own CMakeLists.
# Each library describes its QObject types to the QML modules above it, so
# that the QML tools know every model QML reaches.
function(ondrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  # A build folder older than these descriptions holds moc output without
  # them, which moc would not make again on its own: it runs once more.
  if(NOT EXISTS "${CMAKE_CURRENT_BINARY_DIR}/meta_types/${name}_json_file_list.txt")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp")
  endif()
  qt_extract_metatypes(${name})
  # A deferred call reads its arguments when it runs: the name goes in as text.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL ondrel_link_qml_types [[${name}]])")
endfunction()

# A library that is a QML module (qt_add_qml_module after ondrel_library)
# registers its types from an object of its archive that no code names, which
# the linker would leave out. Every program linking the library asks for that
# object's registration function by name, so the module's types reach the QML
# type registry wherever the library goes, except into a program marked
# ONDREL_WITHOUT_QML (a helper process that shows nothing).
function(ondrel_link_qml_types name)
  get_target_property(uri ${name} QT_QML_MODULE_URI)
  if(NOT uri)
    return()
  endif()
  string(MAKE_C_IDENTIFIER "qml_register_types_${uri}" registration)
  string(LENGTH "${registration}" length)
  # The function's C++ symbol: void qml_register_types_Ondrel_X().
  target_link_options(${name} INTERFACE
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:ONDREL_WITHOUT_QML>>>:LINKER:--undefined=_Z${length}${registration}v>")
endfunction()

# One GoogleTest binary per subsystem, run through CTest. Tests start their own
# QGuiApplication on the offscreen platform (see tests/support/TestMain.cpp).
function(ondrel_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ondrel_testsupport ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  if(NOT ARG_TIMEOUT)
    # A guard against a hang, not a measure of speed: a busy two-core machine runs
    # the slowest binaries for many minutes.
    set(ARG_TIMEOUT 1800)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=UTC;ONDREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
