# How the tree is assembled:
# - every source folder is one object library, kelvo_add_folder(<name> [DEPS ...]);
#   its headers are included from the tree root ("Support/Foo.h"),
# - the driver library links all of them,
# - test programs link the shared library kelvo_internal, which holds the same objects.

set(KELVO_OBJECT_LIBRARIES "" CACHE INTERNAL "")

# kelvo_add_folder(<target> [SOURCES ...] [DEPS <link items>...])
# Without SOURCES, every .cpp and .c of the calling folder (not its subfolders).
function(kelvo_add_folder name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/include")
  target_link_libraries(${name} PUBLIC Threads::Threads ${CMAKE_DL_LIBS} ${ARG_DEPS})
  set(KELVO_OBJECT_LIBRARIES ${KELVO_OBJECT_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# kelvo_use_message_keys(<target>)
# The target's sources may include "Support/MessageKeys.h": the keys of the product message
# file (components ODBC, DSI and Support) as constants in Kelvo::Support::MessageKeys,
# written at build time from the file, so that a key the file lacks does not compile. The
# ODBC layer names them through "ODBC/MessageKeys.h" (Kelvo::ODBC::MessageKeys).
function(kelvo_use_message_keys name)
  if(NOT TARGET kelvo_message_key_constants)
    find_package(Python3 COMPONENTS Interpreter REQUIRED)
    set(_messages "${CMAKE_SOURCE_DIR}/ODBC/Resources/Messages/en-US/ODBCMessages.xml")
    set(_header "${CMAKE_BINARY_DIR}/include/Support/MessageKeys.h")
    add_custom_command(OUTPUT "${_header}"
      COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/cmake/KelvoMessageKeyHeader.py"
              "${_messages}" "Kelvo::Support::MessageKeys" "${_header}"
      DEPENDS "${CMAKE_SOURCE_DIR}/cmake/KelvoMessageKeyHeader.py" "${CMAKE_SOURCE_DIR}/cmake/KelvoMessageKeys.py"
              "${_messages}"
      COMMENT "Writing the message keys of ODBCMessages.xml as constants"
      VERBATIM)
    add_custom_target(kelvo_message_key_constants DEPENDS "${_header}")
  endif()
  add_dependencies(${name} kelvo_message_key_constants)
endfunction()

# kelvo_compile_as_test(<target>)
# Test and benchmark code compiles at -O1 (cheaper than -O2; the product code they
# call keeps its own flags) and, in the AddressSanitizer build, without the
# sanitizer's compile options, so its objects match the normal build's.
function(kelvo_compile_as_test name)
  if(KELVO_SANITIZE STREQUAL "address")
    get_target_property(opts ${name} COMPILE_OPTIONS)
    if(opts)
      list(REMOVE_ITEM opts ${KELVO_SANITIZE_COMPILE_OPTIONS})
      set_target_properties(${name} PROPERTIES COMPILE_OPTIONS "${opts}")
    endif()
  endif()
  target_compile_options(${name} PRIVATE -O1)
endfunction()

# kelvo_add_test(<target> SOURCES ... [LIBS ...] [LABELS ...])
# The program's main is tests/TestMain.cpp (target kelvo_test_main), which gives each run
# a temporary folder of its own.
# A GoogleTest program registered with CTest test by test. Programs labelled
# "concurrent" also run under ThreadSanitizer (target kelvo_concurrent_tests).
function(kelvo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kelvo_compile_as_test(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kelvo_test_main GTest::gmock GTest::gtest)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
  # The Arrow library starts an allocator thread of its own when it is loaded; tests that
  # fork and then start threads in the child must not inherit a multi-threaded parent (the
  # thread sanitizer refuses that), so test processes run without it.
  set(props TIMEOUT 300 ENVIRONMENT "JE_ARROW_MALLOC_CONF=background_thread:false")
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  # Further test properties (name, value, ...), such as the fixtures the tests need.
  list(APPEND props ${ARG_PROPERTIES})
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 120 PROPERTIES ${props})
  if("concurrent" IN_LIST ARG_LABELS)
    add_dependencies(kelvo_concurrent_tests ${name})
  endif()
endfunction()

# Adds every immediate subfolder of the calling folder that has a CMakeLists.txt.
function(kelvo_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()
