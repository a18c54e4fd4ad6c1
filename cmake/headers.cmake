# Header-only libraries from Debian packages (scripts/install-deps), each as
# an INTERFACE target:
#   marlu_boost_headers   Boost's unordered_flat_map and unordered_flat_set
#                         (libboost1.81-dev);
#   marlu_xxhash_headers  xxHash's XXH3, used inline (libxxhash-dev).
#
# A native build finds them where the compiler looks anyway.  A cross build
# for Windows must not put the build machine's /usr/include on its path (its
# C library headers would shadow mingw-w64's): there a folder in the build
# tree holds only a link to the library's folder or header, and that folder
# is added with -isystem.

# marlu_header_library(TARGET ROOT ENTRY CHECK PACKAGE): TARGET for the
# header or folder ENTRY under the cache path ROOT (default /usr/include);
# the configure fails naming PACKAGE when ROOT/CHECK is missing.
function(marlu_header_library target root entry check package)
  set(${root} /usr/include CACHE PATH "The folder that holds ${entry}")
  set(folder ${${root}})
  if(NOT EXISTS ${folder}/${check})
    message(FATAL_ERROR "${check} is not in ${folder} "
                        "(Debian: ${package}, installed by scripts/install-deps)")
  endif()
  add_library(${target} INTERFACE)
  if(CMAKE_CROSSCOMPILING)
    set(link_dir ${CMAKE_BINARY_DIR}/${target}-include)
    file(MAKE_DIRECTORY ${link_dir})
    file(CREATE_LINK ${folder}/${entry} ${link_dir}/${entry} SYMBOLIC)
    target_include_directories(${target} SYSTEM INTERFACE ${link_dir})
  elseif(NOT folder STREQUAL "/usr/include")
    target_include_directories(${target} SYSTEM INTERFACE ${folder})
  endif()
endfunction()

marlu_header_library(marlu_boost_headers MARLU_BOOST_ROOT boost
                     boost/unordered/unordered_flat_map.hpp libboost1.81-dev)
marlu_header_library(marlu_xxhash_headers MARLU_XXHASH_ROOT xxhash.h xxhash.h libxxhash-dev)
