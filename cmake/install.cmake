# Installation layout (GNUInstallDirs): the two programs, their manual pages
# and, with the window, its desktop entry, AppStream metainfo and icons under
# the id com.sorvane.marlu32.  Tests, benchmarks and marlu32-screenshots are
# not installed.  The Debian package is made from this layout (package.cmake).
include(GNUInstallDirs)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/install-windows.cmake)
  return()
endif()
include(${PROJECT_SOURCE_DIR}/packaging/metainfo.cmake)

set(MARLU_APP_ID com.sorvane.marlu32) # the desktop file, the icon and the metainfo
set(MARLU_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(MARLU_DATA_DIR ${PROJECT_BINARY_DIR}/packaging) # what the build makes from it
set(MARLU_SCREENSHOT_URL "" CACHE STRING
  "Web address of the published pictures of docs/; when set, the metainfo lists them as screenshots")

find_program(GZIP_EXECUTABLE gzip REQUIRED)

install(TARGETS marlu32-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${MARLU_PACKAGING_DIR}/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/marlu32)

# Manual pages: roff with the version filled in, compressed as Debian keeps
# them (-n: no name or time inside, so the same source gives the same bytes).
set(manPages marlu32-cli)
if(MARLU_BUILD_GUI)
  list(APPEND manPages marlu32)
endif()
set(manOutputs "")
foreach(page IN LISTS manPages)
  set(roff ${MARLU_DATA_DIR}/man/${page}.1)
  configure_file(${MARLU_PACKAGING_DIR}/${page}.1.in ${roff} @ONLY)
  add_custom_command(OUTPUT ${roff}.gz
    COMMAND ${GZIP_EXECUTABLE} -9 -n -k -f ${roff}
    DEPENDS ${roff}
    COMMENT "Compressing the manual page ${page}(1)"
    VERBATIM)
  list(APPEND manOutputs ${roff}.gz)
  install(FILES ${roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(iconOutputs "")
if(MARLU_BUILD_GUI)
  install(TARGETS marlu32 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${MARLU_PACKAGING_DIR}/${MARLU_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${MARLU_PACKAGING_DIR}/${MARLU_APP_ID}.metainfo.xml.in ${MARLU_PACKAGING_DIR}/metainfo.cmake)
  marlu_write_metainfo(${MARLU_PACKAGING_DIR}/${MARLU_APP_ID}.metainfo.xml.in
    ${MARLU_DATA_DIR}/${MARLU_APP_ID}.metainfo.xml "${MARLU_SCREENSHOT_URL}")
  install(FILES ${MARLU_DATA_DIR}/${MARLU_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # Icons: the drawing on its 32-pixel grid, as it is for the scalable form
  # and rendered for the fixed sizes.  Its one-pixel lines fall between the
  # pixels at 16 and 22: 22 is the 24-pixel rendering less its empty margin,
  # and 16 is the icon's own small form.
  find_program(RSVG_CONVERT_EXECUTABLE rsvg-convert REQUIRED)
  find_program(IMAGEMAGICK_CONVERT_EXECUTABLE convert REQUIRED)
  set(svg ${PROJECT_SOURCE_DIR}/res/images/mainframe.svg)
  set(iconDir ${MARLU_DATA_DIR}/icons/hicolor)
  install(FILES ${svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${MARLU_APP_ID}.svg)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${iconDir}/${size}x${size}/apps/${MARLU_APP_ID}.png)
    if(size EQUAL 16)
      set(source ${PROJECT_SOURCE_DIR}/res/images/mainframe16.xpm)
      set(render ${IMAGEMAGICK_CONVERT_EXECUTABLE} ${source} -strip PNG32:${png})
    elseif(size EQUAL 22)
      set(source ${svg})
      set(render ${RSVG_CONVERT_EXECUTABLE} -w 24 -h 24 --page-width 22 --page-height 22
        --left=-1 --top=0 -o ${png} ${svg})
    else()
      set(source ${svg})
      set(render ${RSVG_CONVERT_EXECUTABLE} -w ${size} -h ${size} -o ${png} ${svg})
    endif()
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${iconDir}/${size}x${size}/apps
      COMMAND ${render}
      DEPENDS ${source}
      COMMENT "Rendering the ${size} x ${size} icon"
      VERBATIM)
    list(APPEND iconOutputs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

add_custom_target(marlu_desktop_data ALL DEPENDS ${manOutputs} ${iconOutputs})

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
