# Boost's header-only containers (boost::unordered_flat_map and
# unordered_flat_set) as the INTERFACE target marlu_boost_headers, from
# Debian's libboost-dev headers (scripts/install-deps).
#
# A native build finds them where the compiler looks anyway.  A cross build
# for Windows must not put the build machine's /usr/include on its path (its
# C library headers would shadow mingw-w64's): there a folder in the build
# tree holds only a link to the boost folder, and that folder is added with
# -isystem.
set(MARLU_BOOST_ROOT /usr/include CACHE PATH "The folder that holds the boost headers")
if(NOT EXISTS ${MARLU_BOOST_ROOT}/boost/unordered/unordered_flat_map.hpp)
  message(FATAL_ERROR "Boost's unordered_flat_map is not in ${MARLU_BOOST_ROOT}/boost "
                      "(Debian: libboost1.81-dev, installed by scripts/install-deps)")
endif()
add_library(marlu_boost_headers INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(MARLU_BOOST_LINK_DIR ${CMAKE_BINARY_DIR}/boost-include)
  file(MAKE_DIRECTORY ${MARLU_BOOST_LINK_DIR})
  file(CREATE_LINK ${MARLU_BOOST_ROOT}/boost ${MARLU_BOOST_LINK_DIR}/boost SYMBOLIC)
  target_include_directories(marlu_boost_headers SYSTEM INTERFACE ${MARLU_BOOST_LINK_DIR})
elseif(NOT MARLU_BOOST_ROOT STREQUAL "/usr/include")
  target_include_directories(marlu_boost_headers SYSTEM INTERFACE ${MARLU_BOOST_ROOT})
endif()
