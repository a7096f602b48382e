# Where each installed file goes, and how the program reaches its private files from its own
# directory: the lookups and the run paths take relative paths only, so an installed tree still
# works after it is moved.
set(ZV_APP_ID org.example.quillmere.Zarvelin)

# debian/changelog is the one record of releases: its first entry gives the release's date, and
# its version must be the project's.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog ZV_CHANGELOG)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/debian/changelog)
list(GET ZV_CHANGELOG 0 ZV_CHANGELOG_HEAD)
if(NOT ZV_CHANGELOG_HEAD MATCHES "^zarvelin \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog begins with '${ZV_CHANGELOG_HEAD}', "
                      "not with the project's version ${PROJECT_VERSION}")
endif()
list(FILTER ZV_CHANGELOG INCLUDE REGEX "^ -- ")
list(GET ZV_CHANGELOG 0 ZV_CHANGELOG_TRAILER)
set(ZV_MONTH_NAMES Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(ZV_MONTH_NUMBERS 01 02 03 04 05 06 07 08 09 10 11 12)
if(NOT ZV_CHANGELOG_TRAILER MATCHES "  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9]+) ")
  message(FATAL_ERROR "debian/changelog: no date in '${ZV_CHANGELOG_TRAILER}'")
endif()
set(ZV_DAY ${CMAKE_MATCH_1})
set(ZV_YEAR ${CMAKE_MATCH_3})
list(FIND ZV_MONTH_NAMES ${CMAKE_MATCH_2} ZV_MONTH)
if(ZV_MONTH LESS 0)
  message(FATAL_ERROR "debian/changelog: no month in '${ZV_CHANGELOG_TRAILER}'")
endif()
list(GET ZV_MONTH_NUMBERS ${ZV_MONTH} ZV_MONTH)
if(ZV_DAY LESS 10)
  set(ZV_DAY 0${ZV_DAY})
endif()
set(ZV_RELEASE_DATE ${ZV_YEAR}-${ZV_MONTH}-${ZV_DAY})

set(ZV_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/zarvelin)
set(ZV_PRIVATE_DATADIR ${CMAKE_INSTALL_DATADIR}/zarvelin)
file(RELATIVE_PATH ZV_LIBDIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/zarvelin)
file(RELATIVE_PATH ZV_DATADIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/zarvelin)
