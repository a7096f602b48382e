# Where each installed file goes, and how the program reaches its private files from its own
# directory: the lookups and the run paths take relative paths only, so an installed tree still
# works after it is moved.
set(ZV_APP_ID org.example.quillmere.Zarvelin)
set(ZV_HOMEPAGE https://quillmere.example.org)
set(ZV_RELEASE_DATE 2026-12-22)
set(ZV_RELEASE_DATE_RFC2822 "Tue, 22 Dec 2026 00:00:00 +0000")

set(ZV_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/zarvelin)
set(ZV_PRIVATE_DATADIR ${CMAKE_INSTALL_DATADIR}/zarvelin)
file(RELATIVE_PATH ZV_LIBDIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/zarvelin)
file(RELATIVE_PATH ZV_DATADIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/zarvelin)
