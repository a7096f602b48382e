# The Debian package: `make package` builds it into build/package/zarvelin_<version>_<arch>.deb;
# cpack in any configured tree packs that tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarvelin)
set(CPACK_PACKAGE_VENDOR Quillmere)
set(CPACK_PACKAGE_CONTACT "Quillmere <quillmere@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${ZV_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "change the date and time stamp of files")
set(CPACK_PACKAGE_DESCRIPTION
    "ZARVELIN is a small desktop program that changes the date and time of last
modification that the file system keeps for one file, or for every plain file
of one directory. The target is picked in a file dialog or dropped from a file
manager; a new date, a new time or both are typed, and only what is given
changes. Re-stamping also makes each file writable by its owner and, on NTFS,
FAT, exFAT and SMB file systems, clears its read-only, hidden, system and
archive attributes.

The options, the window position and the last entries are kept in ZARVELIN.INI:
in ~/.config/zarvelin/ when started from the applications menu, in the
directory the program is started from when started from a terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (the file dialog's) in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
# The registry library beside the control module belongs to this package; dpkg-shlibdeps finds it
# in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})

include(CPack)
