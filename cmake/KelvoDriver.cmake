# The driver library and the internal library that test programs link, both assembled
# from the object libraries of the source folders. The internal library is shared: linked
# statically, each of the several hundred test programs carried its own copy of the
# product code and its debug information, gigabytes per build.
set(_kelvo_stub "${CMAKE_BINARY_DIR}/kelvo_stub.cpp")
if(NOT EXISTS "${_kelvo_stub}")
  file(WRITE "${_kelvo_stub}" "// Keeps targets valid while a folder set is empty.\n")
endif()

# The SQL engine's code (parser, builder, tree, generators) is cold at every statement: the
# thread waits on the server between statements, and what the engine then costs is mostly the
# cache lines its code runs through, not its instructions. Each of its functions starts on a
# line of its own, so that a short one does not straddle two.
foreach(_kelvo_target IN LISTS KELVO_OBJECT_LIBRARIES)
  if(_kelvo_target MATCHES "^kelvo_(SQLEngine|SQLizer|DataEngine_SQLizer)")
    target_compile_options(${_kelvo_target} PRIVATE -falign-functions=64)
  endif()
endforeach()

# The code that is installed (the driver library, and the configuration program's code in it)
# carries full debug information in the normal build, so that a debugger on a user's core file
# shows arguments and locals; test and benchmark objects and the sanitizer builds keep the line
# tables of -g1, which cost far less to compile and link. The installed copy is compressed
# (see cmake/KelvoInstallDriver.cmake).
if(KELVO_SANITIZE STREQUAL "")
  foreach(_kelvo_target IN LISTS KELVO_OBJECT_LIBRARIES KELVO_PROGRAM_OBJECT_LIBRARIES)
    if(TARGET ${_kelvo_target})
      target_compile_options(${_kelvo_target} PRIVATE -g)
    endif()
  endforeach()
endif()

add_library(kelvo_internal SHARED "${_kelvo_stub}")
set_target_properties(kelvo_internal PROPERTIES
  # Beside the test programs, which find it there, as product code that looks for files
  # beside its own library (message files) did when it was linked into them.
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
  BUILD_RPATH "$ORIGIN;${ARROW_LIBRARY_DIR}")
target_link_libraries(kelvo_internal PUBLIC ${KELVO_OBJECT_LIBRARIES})

add_library(QuarventisODBC32 SHARED "${_kelvo_stub}")
target_link_libraries(QuarventisODBC32 PRIVATE ${KELVO_OBJECT_LIBRARIES} Kelvo::Arrow)
set_target_properties(QuarventisODBC32 PROPERTIES
  # Built, Arrow is found in the project's environment; installed, the install puts a copy of
  # it beside the driver, so the installed library names no folder of this machine's build.
  BUILD_RPATH "$ORIGIN;${ARROW_LIBRARY_DIR}"
  INSTALL_RPATH "$ORIGIN")
# How a library that a driver manager loads is linked: only the version script's names
# leave it, and its own calls of exported names stay inside it. The driver manager
# defines every SQL* name globally too; without -Bsymbolic-functions a call the driver
# makes to one of its own exports (undoing an allocation, say) would bind to the
# driver manager's function instead. The driver manager may dlclose the driver while its
# threads or exit handlers still reference it: the library is pinned once loaded.
function(kelvo_driver_link_options target)
  target_link_options(${target} PRIVATE
    "-Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/QuarventisODBC32.map"
    -Wl,-Bsymbolic-functions
    -Wl,-z,nodelete)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/QuarventisODBC32.map")
endfunction()

kelvo_driver_link_options(QuarventisODBC32)
# The functions that run for every statement and every catalog call, laid out together in the
# order the file gives (bench/driver_text_order.py writes it from the benchmarks): they then
# cover some 340 pages of code instead of about 1,000 strewn over the library's text. mold does
# not order functions; lld does, and links the library as fast (gold orders them too, but puts
# thread-local and template symbols in the dynamic table whatever the version script says).
# Names the file holds that the library has not (renamed or removed functions) are passed over.
# Without lld the library keeps the compiler's order.
set(KELVO_DRIVER_ORDER "${CMAKE_SOURCE_DIR}/cmake/QuarventisODBC32.order")
find_program(KELVO_LLD ld.lld)
if(KELVO_LLD AND EXISTS "${KELVO_DRIVER_ORDER}")
  target_link_options(QuarventisODBC32 PRIVATE -fuse-ld=lld "-Wl,--symbol-ordering-file=${KELVO_DRIVER_ORDER}"
                      -Wl,--no-warn-symbol-ordering)
  set_property(TARGET QuarventisODBC32 APPEND PROPERTY LINK_DEPENDS "${KELVO_DRIVER_ORDER}")
endif()
target_link_options(QuarventisODBC32 PRIVATE
  -Wl,-z,defs
  -Wl,--exclude-libs,ALL
  -Wl,--enable-new-dtags
  # Arrow is needed at run time even by code paths that reach it only indirectly.
  -Wl,--no-as-needed)

# The product message files (<folder>/Resources/Messages/<locale>/<name>.xml) go beside the
# driver library, in one folder per locale: with ERRORMESSAGESPATH unset the message source
# reads <library folder>/<locale>/<name>.xml.
set(_kelvo_message_files)
foreach(dir IN LISTS KELVO_SOURCE_FOLDERS)
  file(GLOB _folder_messages CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/Resources/Messages/*/*.xml")
  list(APPEND _kelvo_message_files ${_folder_messages})
endforeach()
include(GNUInstallDirs)
install(TARGETS QuarventisODBC32 LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}")
# The Arrow library the driver was linked against, under the name the driver asks for.
install(FILES "${KELVO_ARROW_LIBRARY}" DESTINATION "${CMAKE_INSTALL_LIBDIR}")
foreach(_message_file IN LISTS _kelvo_message_files)
  get_filename_component(_locale_dir "${_message_file}" DIRECTORY)
  get_filename_component(_locale "${_locale_dir}" NAME)
  add_custom_command(TARGET QuarventisODBC32 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:QuarventisODBC32>/${_locale}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_message_file}" "$<TARGET_FILE_DIR:QuarventisODBC32>/${_locale}/"
    VERBATIM)
  install(FILES "${_message_file}" DESTINATION "${CMAKE_INSTALL_LIBDIR}/${_locale}")
endforeach()

# The registration step of a prefix wherever it stands (bin/quarventis-register): the entry it
# writes names the driver library beside it, found from the program's own folder.
file(RELATIVE_PATH _kelvo_bin_to_lib "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
set(KELVO_BIN_TO_LIB "${_kelvo_bin_to_lib}")
set(KELVO_DRIVER_FILE "${CMAKE_SHARED_LIBRARY_PREFIX}QuarventisODBC32${CMAKE_SHARED_LIBRARY_SUFFIX}")
configure_file("${CMAKE_SOURCE_DIR}/cmake/quarventis-register.in" "${CMAKE_BINARY_DIR}/quarventis-register" @ONLY)
install(PROGRAMS "${CMAKE_BINARY_DIR}/quarventis-register" DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The configuration program: its code lives in the driver library (one exported name,
# QuarventisConfigureDriverWide), and the program is a main() that links the library and calls it,
# so the prefix holds one copy of the driver's code, not two.
if(TARGET kelvo_DriverConfig)
  target_link_libraries(kelvo_internal PUBLIC kelvo_DriverConfig)
  target_link_libraries(QuarventisODBC32 PRIVATE kelvo_DriverConfig)
  add_executable(Setupdesk32 "${CMAKE_SOURCE_DIR}/DriverConfig/Setupdesk32Main.cpp")
  target_include_directories(Setupdesk32 PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(Setupdesk32 PRIVATE QuarventisODBC32)
  # Built, the driver library and Arrow are found where they were built; installed, both are in
  # the library folder of the same prefix.
  set_target_properties(Setupdesk32 PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:QuarventisODBC32>;${ARROW_LIBRARY_DIR}"
                        INSTALL_RPATH "$ORIGIN/${_kelvo_bin_to_lib}")
  install(TARGETS Setupdesk32 RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

# After the files are laid out: the debug information of the driver and of Setupdesk32 moves to
# files of their own that a debugger finds through the debug link (<folder>/.debug/), and the
# odbcinst.ini entry that registers the installed driver (odbcinst -i -d -f <file>) names the
# library where it now stands.
find_program(KELVO_OBJCOPY NAMES objcopy "${CMAKE_OBJCOPY}")
find_program(KELVO_STRIP NAMES strip "${CMAKE_STRIP}")
set(_kelvo_program_name "")
if(TARGET Setupdesk32)
  set(_kelvo_program_name "$<TARGET_FILE_NAME:Setupdesk32>")
endif()
install(CODE "
  set(_kelvo_objcopy \"${KELVO_OBJCOPY}\")
  set(_kelvo_strip \"${KELVO_STRIP}\")
  set(_kelvo_libdir \"${CMAKE_INSTALL_LIBDIR}\")
  set(_kelvo_bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(_kelvo_datadir \"${CMAKE_INSTALL_DATADIR}\")
  set(_kelvo_program_name \"${_kelvo_program_name}\")
  set(_kelvo_library \"$<TARGET_FILE_NAME:QuarventisODBC32>\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/KelvoInstallDriver.cmake\")
")
