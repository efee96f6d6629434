# The user guide, the manual page and the Debian package (`make package`).

# The guide: docs/guide/*.md turned into HTML in the build folder (guide/), beside the programs, with
# the sample import files it links to (guide/przyklady/, installed with it).
find_program(CMARK_GFM cmark-gfm REQUIRED)
file(GLOB GUIDE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/guide/*.md ${CMAKE_SOURCE_DIR}/docs/guide/*.css
     ${CMAKE_SOURCE_DIR}/docs/guide/przyklady/*)
set(GUIDE_DIR ${CMAKE_BINARY_DIR}/guide)
add_custom_command(
  OUTPUT ${GUIDE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/docs/guide -DOUTPUT=${GUIDE_DIR} -DCMARK=${CMARK_GFM}
          -P ${CMAKE_SOURCE_DIR}/packaging/guide.cmake
  DEPENDS ${GUIDE_SOURCES} ${CMAKE_SOURCE_DIR}/packaging/guide.cmake
  COMMENT "Building the user guide (HTML)"
  VERBATIM)
add_custom_target(guide ALL DEPENDS ${GUIDE_DIR}/index.html)

# The guide's pictures are the window tests' screenshots (build/screenshots): each one the guide
# shows must be one a window test takes.
set(GUIDE_SCREENSHOTS "")
foreach(md IN LISTS GUIDE_SOURCES)
  if(md MATCHES "\\.md$")
    file(STRINGS ${md} refs REGEX "\\.\\./screenshots/[^)]+\\.png" ENCODING UTF-8)
    foreach(line IN LISTS refs)
      string(REGEX MATCHALL "\\.\\./screenshots/[^)]+\\.png" found "${line}")
      foreach(ref IN LISTS found)
        string(REPLACE "../screenshots/" "" shot ${ref})
        list(APPEND GUIDE_SCREENSHOTS ${shot})
      endforeach()
    endforeach()
  endif()
endforeach()
list(REMOVE_DUPLICATES GUIDE_SCREENSHOTS)
file(GLOB GUI_TEST_FILES ${CMAKE_SOURCE_DIR}/tests/gui/*.cpp)
set(GUI_TEST_TEXT "")
foreach(f IN LISTS GUI_TEST_FILES)
  file(READ ${f} text)
  string(APPEND GUI_TEST_TEXT "${text}")
endforeach()
foreach(shot IN LISTS GUIDE_SCREENSHOTS)
  string(FIND "${GUI_TEST_TEXT}" "\"${shot}\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The guide shows screenshots/${shot}, which no window test takes")
  endif()
endforeach()

# The manual page, from the program's own command table.
set(MAN_PAGE ${CMAKE_BINARY_DIR}/zentrix-cli.1)
add_custom_command(
  OUTPUT ${MAN_PAGE} ${MAN_PAGE}.gz
  COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:zentrix-cli> -DOUTPUT=${MAN_PAGE}
          -P ${CMAKE_SOURCE_DIR}/packaging/manpage.cmake
  DEPENDS zentrix-cli ${CMAKE_SOURCE_DIR}/packaging/manpage.cmake
  COMMENT "Writing the manual page zentrix-cli.1"
  VERBATIM)
# The window's own manual page, written by hand (its options, files and environment).
set(WINDOW_MAN_PAGE ${CMAKE_BINARY_DIR}/zentrix.1.gz)
add_custom_command(
  OUTPUT ${WINDOW_MAN_PAGE}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/zentrix.1 > ${WINDOW_MAN_PAGE}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/zentrix.1
  COMMENT "Packing the manual page zentrix.1")
add_custom_target(man_page ALL DEPENDS ${MAN_PAGE} ${WINDOW_MAN_PAGE})

# The package's changelog (a native package: changelog.gz in its documentation folder).
set(PACKAGE_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${PACKAGE_CHANGELOG}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${PACKAGE_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Packing the package changelog")
add_custom_target(package_changelog ALL DEPENDS ${PACKAGE_CHANGELOG})

# What the package installs.
install(TARGETS zentrix zentrix-cli RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/reports/ DESTINATION share/zentrix/reports)
install(FILES ${ZENTRIX_SHIPPED_DB} DESTINATION share/zentrix/Data)
install(DIRECTORY ${GUIDE_DIR}/ DESTINATION share/zentrix/guide)
list(TRANSFORM GUIDE_SCREENSHOTS PREPEND ${CMAKE_BINARY_DIR}/screenshots/ OUTPUT_VARIABLE GUIDE_SCREENSHOT_FILES)
install(FILES ${GUIDE_SCREENSHOT_FILES} DESTINATION share/zentrix/screenshots)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zentrix.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zentrix.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${MAN_PAGE}.gz ${WINDOW_MAN_PAGE} DESTINATION share/man/man1)
install(FILES ${PACKAGE_CHANGELOG} DESTINATION share/doc/zentrix)
# The copyright of the program and the sources of its reference data, in the machine-readable
# format Debian reads.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/zentrix)

# Both manual pages format without a warning.
find_program(GROFF groff)
if(GROFF)
  add_test(NAME manual_pages_format COMMAND ${GROFF} -man -ww -z -K utf8 -T utf8 ${CMAKE_SOURCE_DIR}/packaging/zentrix.1 ${MAN_PAGE})
  set_tests_properties(manual_pages_format PROPERTIES FAIL_REGULAR_EXPRESSION "warning|error")
endif()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  add_test(NAME desktop_entry_valid COMMAND ${DESKTOP_FILE_VALIDATE} ${CMAKE_SOURCE_DIR}/packaging/zentrix.desktop)
  set_tests_properties(desktop_entry_valid PROPERTIES FAIL_REGULAR_EXPRESSION "error|warning")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentrix)
set(CPACK_PACKAGE_VENDOR Zentrix)
set(CPACK_PACKAGE_CONTACT "Zentrix <pomoc@zentrix.pl>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Plan nawozowy i rejestr nawożenia azotem dla doradców rolniczych")
# The body only: CPack puts the summary above it as the synopsis and indents every line itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Dla każdego gospodarstwa klienta i roku gospodarczego: obrót stada, nawozy\nnaturalne i ich azot, przechowywanie, umowy zbycia nawozów, plan nawożenia\ndziałek i rejestr nawożenia z pokryciem potrzeb P, K, Mg i wapnia; import\nplików stada i działek, wydruki PDF. Zawiera program zentrix-cli.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link are found by dpkg-shlibdeps. The window's display plugins and
# Qt's Polish texts are loaded at run time, where it cannot see them; the guide (F1), the export
# folder and the addresses open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
