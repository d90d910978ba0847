# Compiler warnings and sanitizer switches shared by every target of the tree.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Paths inside debug info and __FILE__ relative to the tree, so ccache hits across clones.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

if(KELVO_SANITIZE STREQUAL "address")
  set(_san -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_compile_options(${_san} -O1)
  add_link_options(${_san})
elseif(KELVO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=thread)
elseif(NOT KELVO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KELVO_SANITIZE must be empty, 'address' or 'thread', not '${KELVO_SANITIZE}'")
endif()
