# Compiler warnings and sanitizer switches shared by every target of the tree.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Symbols keep default visibility so that test programs can share one library of the
# product code (see cmake/KelvoDriver.cmake); what the driver library exports is decided
# by its version script alone. Its functions are still bound and inlined as if hidden:
# nothing interposes them.
add_compile_options(-fno-semantic-interposition)
# Calls into other libraries (the C and C++ runtimes, ICU, the thread-storage look-up) go
# through the GOT directly rather than through a PLT stub: one jump fewer on each of the
# thousands of such calls a statement makes. Their addresses are then bound when the
# library is loaded instead of at each function's first call.
add_compile_options(-fno-plt)
# Each function in a section of its own, so that the driver library's link can lay out the
# functions of a statement next to each other (see cmake/KelvoDriver.cmake).
add_compile_options(-ffunction-sections)
# Paths inside debug info and __FILE__ relative to the tree, so ccache hits across clones.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

# mold links several times faster than the default linker; the flags we pass (version
# script, exported-symbol lists, -z options) mean the same to both.
find_program(KELVO_MOLD mold)
if(KELVO_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# The sanitizer compile options, instrumenting every product object. Test programs
# drop the AddressSanitizer ones again (see kelvo_add_test): instrumenting GoogleTest
# bodies finds no product fault and was most of the sanitizer build's cost, while the
# runtime linked into every program still checks the product code they call. Test
# objects then compile exactly as in the normal build, so ccache serves them from there.
set(KELVO_SANITIZE_COMPILE_OPTIONS "")
if(KELVO_SANITIZE STREQUAL "address")
  set(_san -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  set(KELVO_SANITIZE_COMPILE_OPTIONS ${_san} -O1)
  add_link_options(${_san})
elseif(KELVO_SANITIZE STREQUAL "thread")
  # Test code shares data with product threads, so ThreadSanitizer must see both sides:
  # its test programs stay instrumented.
  set(KELVO_SANITIZE_COMPILE_OPTIONS -fsanitize=thread -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=thread)
elseif(NOT KELVO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KELVO_SANITIZE must be empty, 'address' or 'thread', not '${KELVO_SANITIZE}'")
endif()
add_compile_options(${KELVO_SANITIZE_COMPILE_OPTIONS})
