# xxHash's header (XXH3, used inline: nothing to link) as the INTERFACE
# target marlu_xxhash_headers, from Debian's libxxhash-dev
# (scripts/install-deps).
#
# A native build finds it where the compiler looks anyway.  A cross build for
# Windows must not put the build machine's /usr/include on its path: there a
# folder in the build tree holds only a link to the header, as for Boost
# (cmake/boost.cmake).
set(MARLU_XXHASH_ROOT /usr/include CACHE PATH "The folder that holds xxhash.h")
if(NOT EXISTS ${MARLU_XXHASH_ROOT}/xxhash.h)
  message(FATAL_ERROR "xxhash.h is not in ${MARLU_XXHASH_ROOT} "
                      "(Debian: libxxhash-dev, installed by scripts/install-deps)")
endif()
add_library(marlu_xxhash_headers INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(MARLU_XXHASH_LINK_DIR ${CMAKE_BINARY_DIR}/xxhash-include)
  file(MAKE_DIRECTORY ${MARLU_XXHASH_LINK_DIR})
  file(CREATE_LINK ${MARLU_XXHASH_ROOT}/xxhash.h ${MARLU_XXHASH_LINK_DIR}/xxhash.h SYMBOLIC)
  target_include_directories(marlu_xxhash_headers SYSTEM INTERFACE ${MARLU_XXHASH_LINK_DIR})
elseif(NOT MARLU_XXHASH_ROOT STREQUAL "/usr/include")
  target_include_directories(marlu_xxhash_headers SYSTEM INTERFACE ${MARLU_XXHASH_ROOT})
endif()
