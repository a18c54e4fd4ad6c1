include_guard(GLOBAL)
# The Windows resources of a program (marlu32.rc): the version information
# from the project's version, the manifest and, for the programs that show
# it, icon 128.  The icon is rendered at build time: 16 from the small
# drawing (the large one's one-pixel lines fall between the pixels there),
# 32, 48 and 256 from the SVG, packed into one .ico by ImageMagick.


function(marlu_windows_icon outVar)
  set(ico ${PROJECT_BINARY_DIR}/res/windows/marlu32.ico)
  if(NOT TARGET marlu_windows_icon)
    find_program(RSVG_CONVERT_EXECUTABLE rsvg-convert REQUIRED)
    find_program(IMAGEMAGICK_CONVERT_EXECUTABLE convert REQUIRED)
    set(dir ${PROJECT_BINARY_DIR}/res/windows/icon)
    set(images ${PROJECT_SOURCE_DIR}/res/images)
    set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${IMAGEMAGICK_CONVERT_EXECUTABLE} ${images}/mainframe16.xpm -strip PNG32:${dir}/16.png)
    set(pngs ${dir}/16.png)
    foreach(size 32 48 256)
      list(APPEND commands
        COMMAND ${RSVG_CONVERT_EXECUTABLE} -w ${size} -h ${size} -o ${dir}/${size}.png ${images}/mainframe.svg)
      list(APPEND pngs ${dir}/${size}.png)
    endforeach()
    add_custom_command(OUTPUT ${ico}
      ${commands}
      COMMAND ${IMAGEMAGICK_CONVERT_EXECUTABLE} ${pngs} -strip ${ico}
      DEPENDS ${images}/mainframe16.xpm ${images}/mainframe.svg
      COMMENT "Rendering the Windows icon"
      VERBATIM)
    add_custom_target(marlu_windows_icon DEPENDS ${ico})
  endif()
  set(${outVar} ${ico} PARENT_SCOPE)
endfunction()

# marlu_windows_resources(TARGET DESCRIPTION [ICON])
function(marlu_windows_resources target description)
  set(MARLU_RC_DIR ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  cmake_parse_arguments(PARSE_ARGV 2 arg "ICON" "" "")
  set(rc ${PROJECT_BINARY_DIR}/res/windows/${target}.rc)
  set(lines
    "#define MARLU_RC_NAME \"${target}\""
    "#define MARLU_RC_FILENAME \"${target}.exe\""
    "#define MARLU_RC_DESCRIPTION \"${description}\""
    "#define MARLU_RC_VERSION \"${PROJECT_VERSION}\""
    "#define MARLU_RC_VERSION_MAJOR ${PROJECT_VERSION_MAJOR}"
    "#define MARLU_RC_VERSION_MINOR ${PROJECT_VERSION_MINOR}"
    "#define MARLU_RC_VERSION_PATCH ${PROJECT_VERSION_PATCH}"
    "#define MARLU_RC_MANIFEST \"${MARLU_RC_DIR}/marlu32.manifest\"")
  if(arg_ICON)
    marlu_windows_icon(ico)
    list(APPEND lines "#define MARLU_RC_ICON \"${ico}\"")
  endif()
  list(APPEND lines "#include \"${MARLU_RC_DIR}/marlu32.rc\"")
  list(JOIN lines "\n" text)
  file(CONFIGURE OUTPUT ${rc} CONTENT "${text}\n" @ONLY)
  # An object library of its own: the programs' C++ warning options are no
  # options of the resource compiler.
  add_library(${target}_resources OBJECT ${rc})
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${MARLU_RC_DIR}/marlu32.rc;${MARLU_RC_DIR}/marlu32.manifest;${ico}")
  if(arg_ICON)
    add_dependencies(${target}_resources marlu_windows_icon)
  endif()
  target_link_libraries(${target} PRIVATE ${target}_resources)
endfunction()
