# Runs at install time, after the driver's files are laid out (see KelvoDriver.cmake, which sets
# _kelvo_objcopy, _kelvo_strip, _kelvo_libdir, _kelvo_bindir, _kelvo_datadir, _kelvo_library and,
# when the configuration program is built, _kelvo_program_name).
#
# 1. The driver library and Setupdesk32 keep only what they run with: the debug information of
#    each goes, compressed, to <its folder>/.debug/<name>.debug, which gdb finds through the
#    library's debug link (the link records the file's name and checksum, so a stale file is not
#    used).
# 2. share/quarventis/odbcinst.ini: the entry that registers the installed driver with the
#    driver manager, `odbcinst -i -d -f <prefix>/share/quarventis/odbcinst.ini`.

set(_kelvo_prefix "${CMAKE_INSTALL_PREFIX}")
if(IS_ABSOLUTE "${_kelvo_libdir}")
  set(_kelvo_lib_path "${_kelvo_libdir}")
else()
  set(_kelvo_lib_path "${_kelvo_prefix}/${_kelvo_libdir}")
endif()
if(IS_ABSOLUTE "${_kelvo_datadir}")
  set(_kelvo_share_path "${_kelvo_datadir}/quarventis")
else()
  set(_kelvo_share_path "${_kelvo_prefix}/${_kelvo_datadir}/quarventis")
endif()
set(_kelvo_driver "${_kelvo_lib_path}/${_kelvo_library}")
if(_kelvo_program_name)
  if(IS_ABSOLUTE "${_kelvo_bindir}")
    set(_kelvo_program "${_kelvo_bindir}/${_kelvo_program_name}")
  else()
    set(_kelvo_program "${_kelvo_prefix}/${_kelvo_bindir}/${_kelvo_program_name}")
  endif()
endif()

# The path goes into an ini file as a value: a line break would start a line of its own, and
# the driver manager trims blanks around a value, so neither may be in it.
if(_kelvo_driver MATCHES "[\r\n]" OR _kelvo_driver MATCHES "^[ \t]" OR _kelvo_driver MATCHES "[ \t]$")
  message(FATAL_ERROR "the install prefix '${_kelvo_prefix}' holds a line break or a leading or trailing blank, "
                      "which an odbcinst.ini entry cannot carry")
endif()

set(_kelvo_staged "$ENV{DESTDIR}${_kelvo_driver}")
if(NOT EXISTS "${_kelvo_staged}")
  message(FATAL_ERROR "the driver library was not installed at ${_kelvo_staged}")
endif()

# Moves one installed file's debug information into <its folder>/.debug/<name>.debug.
function(kelvo_split_debug_information file)
  get_filename_component(dir "${file}" DIRECTORY)
  get_filename_component(name "${file}" NAME)
  set(debug_dir "${dir}/.debug")
  file(MAKE_DIRECTORY "${debug_dir}")
  message(STATUS "Separating debug information: ${debug_dir}/${name}.debug")
  # Compressed (zlib, which every debugger of the platform reads): a fraction of the size.
  execute_process(COMMAND "${_kelvo_objcopy}" --only-keep-debug --compress-debug-sections=zlib "${file}"
                          "${debug_dir}/${name}.debug"
                  RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    execute_process(COMMAND "${_kelvo_strip}" --strip-debug --strip-unneeded "${file}" RESULT_VARIABLE rc)
  endif()
  # Added from inside the debug folder, the link records the bare file name, which gdb looks up
  # in <file's folder>/.debug/.
  if(rc EQUAL 0)
    execute_process(COMMAND "${_kelvo_objcopy}" "--add-gnu-debuglink=${name}.debug" "${file}"
                    WORKING_DIRECTORY "${debug_dir}" RESULT_VARIABLE rc)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not move the debug information of ${file} into ${debug_dir}")
  endif()
endfunction()

if(_kelvo_objcopy AND _kelvo_strip)
  kelvo_split_debug_information("${_kelvo_staged}")
  if(_kelvo_program AND EXISTS "$ENV{DESTDIR}${_kelvo_program}")
    kelvo_split_debug_information("$ENV{DESTDIR}${_kelvo_program}")
  endif()
else()
  message(WARNING "no objcopy or strip: the installed driver keeps its debug information")
endif()

set(_kelvo_entry "$ENV{DESTDIR}${_kelvo_share_path}/odbcinst.ini")
message(STATUS "Driver registration entry: ${_kelvo_entry}")
file(WRITE "${_kelvo_entry}"
  "[Quarventis]\n"
  "Description=Quarventis ODBC driver\n"
  "Driver=${_kelvo_driver}\n"
  "Setup=${_kelvo_driver}\n"
  "UsageCount=1\n")
