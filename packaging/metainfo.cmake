# Writes the AppStream metainfo from its template.  AppStream takes screenshots
# only as web addresses, so the <screenshots> element is written only when a
# base address is given under which the pictures of docs/ are published
# (name-en.png and name-ja.png for each name below); without one the element
# is left out and the file still validates.
#
# From a build:  marlu_write_metainfo(TEMPLATE OUTPUT BASE_URL)
# As a script:   cmake -DTEMPLATE=... -DOUTPUT=... [-DSCREENSHOT_URL=...] -P metainfo.cmake

# name|English caption|Japanese caption; the first is the default screenshot.
set(MARLU_SCREENSHOTS
  "main-window|The calculator window with its history and variables|電卓のウィンドウ、履歴と変数の一覧"
  "variable-menu|The menu of the variable list|変数の一覧のメニュー"
  "definition-dialog|Defining a variable by an expression|式による変数の定義"
  "function-picker|The picker of operators and functions|演算子と関数の一覧"
)

function(marlu_write_metainfo template output base_url)
  set(block "")
  if(NOT base_url STREQUAL "")
    string(REGEX REPLACE "/+$" "" base_url "${base_url}")
    set(block "  <screenshots>\n")
    set(type " type=\"default\"")
    foreach(entry IN LISTS MARLU_SCREENSHOTS)
      string(REPLACE "|" ";" fields "${entry}")
      list(GET fields 0 name)
      list(GET fields 1 caption_en)
      list(GET fields 2 caption_ja)
      string(APPEND block
        "    <screenshot${type}>\n"
        "      <caption>${caption_en}</caption>\n"
        "      <caption xml:lang=\"ja\">${caption_ja}</caption>\n"
        "      <image type=\"source\">${base_url}/${name}-en.png</image>\n"
        "      <image type=\"source\" xml:lang=\"ja\">${base_url}/${name}-ja.png</image>\n"
        "    </screenshot>\n")
      set(type "")
    endforeach()
    string(APPEND block "  </screenshots>\n")
  endif()
  set(marker "  <!-- screenshots -->\n")
  file(READ "${template}" text)
  string(FIND "${text}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${template}: no line \"<!-- screenshots -->\" to replace")
  endif()
  string(REPLACE "${marker}" "${block}" text "${text}")
  file(WRITE "${output}.tmp" "${text}")
  file(COPY_FILE "${output}.tmp" "${output}" ONLY_IF_DIFFERENT)
  file(REMOVE "${output}.tmp")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
  if(NOT DEFINED SCREENSHOT_URL)
    set(SCREENSHOT_URL "")
  endif()
  marlu_write_metainfo("${TEMPLATE}" "${OUTPUT}" "${SCREENSHOT_URL}")
endif()
