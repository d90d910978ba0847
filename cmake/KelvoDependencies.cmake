# Finds every third-party dependency. Each is installed by scripts/install-deps.sh;
# a missing one stops the configure step with the name of what to install.
find_package(PkgConfig REQUIRED)

pkg_check_modules(THRIFT REQUIRED IMPORTED_TARGET thrift>=0.17)
find_program(THRIFT_COMPILER thrift REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n data)
find_package(Boost 1.74 REQUIRED CONFIG COMPONENTS regex filesystem system date_time)
find_package(EXPAT REQUIRED)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
find_package(RapidJSON REQUIRED CONFIG)
pkg_check_modules(JWT REQUIRED IMPORTED_TARGET libjwt)
find_package(FastFloat REQUIRED CONFIG)
find_package(OpenSSL 3.0 REQUIRED)
find_package(CURL REQUIRED)
pkg_check_modules(SASL2 REQUIRED IMPORTED_TARGET libsasl2)
pkg_check_modules(GSSAPI REQUIRED IMPORTED_TARGET krb5-gssapi)
find_package(ODBC REQUIRED)
pkg_check_modules(ODBCINST REQUIRED IMPORTED_TARGET odbcinst)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(FLEX REQUIRED)
find_package(BISON REQUIRED)
find_package(Threads REQUIRED)

# Thrift headers include Boost, which the pkg-config file does not pull in.
add_library(Kelvo::Thrift INTERFACE IMPORTED)
target_link_libraries(Kelvo::Thrift INTERFACE PkgConfig::THRIFT Boost::headers)

add_library(Kelvo::RapidJSON INTERFACE IMPORTED)
target_include_directories(Kelvo::RapidJSON SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIRS})

# Arrow C++ comes from the pinned pyarrow wheel in .deps/venv; the install script
# writes where its headers and libraries are.
set(KELVO_ARROW_CONFIG "${CMAKE_SOURCE_DIR}/.deps/arrow.cmake" CACHE FILEPATH "Where Arrow's include and library folders are written")
if(NOT EXISTS "${KELVO_ARROW_CONFIG}")
  message(FATAL_ERROR "Arrow not installed: run scripts/install-deps.sh first (${KELVO_ARROW_CONFIG} is missing)")
endif()
include("${KELVO_ARROW_CONFIG}")
file(GLOB _arrow_so "${ARROW_LIBRARY_DIR}/libarrow.so.[0-9]*")
list(FILTER _arrow_so INCLUDE REGEX "libarrow\\.so\\.[0-9]+$")
if(NOT _arrow_so)
  message(FATAL_ERROR "no versioned libarrow.so.NNNN under ${ARROW_LIBRARY_DIR}: rerun scripts/install-deps.sh")
endif()
list(GET _arrow_so 0 KELVO_ARROW_LIBRARY)
get_filename_component(_arrow_soname "${KELVO_ARROW_LIBRARY}" NAME)
add_library(Kelvo::Arrow SHARED IMPORTED)
set_target_properties(Kelvo::Arrow PROPERTIES
  IMPORTED_LOCATION "${KELVO_ARROW_LIBRARY}"
  IMPORTED_SONAME "${_arrow_soname}")
target_include_directories(Kelvo::Arrow SYSTEM INTERFACE "${ARROW_INCLUDE_DIR}")
message(STATUS "Arrow: ${KELVO_ARROW_LIBRARY}")
