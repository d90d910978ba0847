# Build step after the Thrift compiler: copies the generated C++ files of one interface
# into the folder the tree compiles them from, rewriting the printed form of the fields
# that hold secrets so that they print as "*****", and giving every enumeration a
# fixed 32-bit underlying type. The compiler prints every field as it
# stands, and request objects get printed into logs.
#
# cmake -DIN_DIR=<compiler output> -DOUT_DIR=<compiled copy> -DBASE=<interface name>
#       [-DSERVICE=<service name>] [-DSECRETS=<field>;...] -P KelvoMaskThriftSecrets.cmake
#
# SERVICE names the generated service files when they are not named after the interface.
# SECRETS lists the fields whose printed form is masked (password and secret unless given;
# an interface without secrets passes an empty list). The constants files are copied when
# the compiler wrote them (it writes none for an interface without constants).
#
# Each rewrite must match exactly once; a compiler that prints differently fails the
# build instead of silently printing the secret.

foreach(var IN ITEMS IN_DIR OUT_DIR BASE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "KelvoMaskThriftSecrets: ${var} is not set")
  endif()
endforeach()

if(NOT DEFINED SERVICE)
  set(SERVICE "${BASE}")
endif()
if(NOT DEFINED SECRETS)
  set(SECRETS password secret)
endif()

# The printed statements of the secret fields and their masked forms, in pairs.
set(_plain_password [=[out << ", " << "password="; (__isset.password ? (out << to_string(password)) : (out << "<null>"));]=])
set(_masked_password [=[out << ", " << "password="; (__isset.password ? (out << "*****") : (out << "<null>"));]=])
set(_plain_secret [=[out << ", " << "secret=" << to_string(secret);]=])
set(_masked_secret [=[out << ", " << "secret=" << "*****";]=])

file(READ "${IN_DIR}/${BASE}_types.cpp" _types)
foreach(field IN LISTS SECRETS)
  string(FIND "${_types}" "${_plain_${field}}" _first)
  string(FIND "${_types}" "${_plain_${field}}" _last REVERSE)
  if(_first EQUAL -1)
    message(FATAL_ERROR "KelvoMaskThriftSecrets: the printed form of '${field}' was not found in "
      "${BASE}_types.cpp; the Thrift compiler's output changed, so the mask must be updated")
  endif()
  if(NOT _first EQUAL _last)
    message(FATAL_ERROR "KelvoMaskThriftSecrets: the printed form of '${field}' occurs more than "
      "once in ${BASE}_types.cpp; the mask must say which one to rewrite")
  endif()
  string(REPLACE "${_plain_${field}}" "${_masked_${field}}" _types "${_types}")
endforeach()

# Enumerations read off the wire take any 32-bit number the peer sends. The compiler
# declares them without an underlying type, so a number beyond an enumeration's bit
# range would be undefined behaviour the moment it is stored; a fixed int32_t makes
# every wire value a valid one, as the protocol's i32 encoding says.
file(READ "${IN_DIR}/${BASE}_types.h" _types_h)
string(FIND "${_types_h}" "  enum type {" _enum_at)
if(_enum_at EQUAL -1)
  message(FATAL_ERROR "KelvoMaskThriftSecrets: no enumeration declaration found in "
    "${BASE}_types.h; the Thrift compiler's output changed, so this step must be updated")
endif()
string(REPLACE "  enum type {" "  enum type : int32_t {" _types_h "${_types_h}")

file(MAKE_DIRECTORY "${OUT_DIR}")
file(WRITE "${OUT_DIR}/${BASE}_types.cpp" "${_types}")
file(WRITE "${OUT_DIR}/${BASE}_types.h" "${_types_h}")
foreach(name IN ITEMS ${BASE}_constants.h ${BASE}_constants.cpp ${SERVICE}.h ${SERVICE}.cpp)
  if(name MATCHES "_constants\\." AND NOT EXISTS "${IN_DIR}/${name}")
    continue()
  endif()
  file(READ "${IN_DIR}/${name}" _content)
  file(WRITE "${OUT_DIR}/${name}" "${_content}")
endforeach()
