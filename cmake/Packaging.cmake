# The Debian package: `cpack -G DEB` in a build folder makes sumwise_<version>_<arch>.deb
# from the install rules, installing into /usr. One package holds both programs, the engine
# library with its header and development files, and the desktop files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sumwise)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Sumwise developers")
set(CPACK_PACKAGE_CONTACT "The Sumwise developers <support@sumwise.example.org>")
if(DEFINED SUMWISE_HOMEPAGE)
    set(CPACK_PACKAGE_HOMEPAGE_URL ${SUMWISE_HOMEPAGE})
else()
    set(CPACK_PACKAGE_HOMEPAGE_URL "https://sumwise.example.org/")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "checksum tool that checks downloads against published values")
set(CPACK_PACKAGE_DESCRIPTION
    "Sumwise computes the checksum of a file (CRC16, CRC32, MD5, SHA-1, SHA-256
or SHA-512) and compares it with the value published for a download.
.
The package holds the window program sumwise (Japanese interface), the
command-line program sumwise-cli for printing and checking checksum lists,
and the engine library libsumworks with its C header, pkg-config file and
CMake package.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The library dependencies come from dpkg-shlibdeps. It resolves libsumworks.so.0 inside the
# package being built (through the programs' $ORIGIN RUNPATH, and the lib dir given here), so
# the package does not depend on itself. The package also declares the library's shlibs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps runs in the staging folder: the lib dir is given relative to it.
string(REGEX REPLACE "^/" "" _sumwise_staged_libdir "${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${_sumwise_staged_libdir}")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
if(SUMWISE_BUILD_APP)
    # Qt loads its display plugins (X11, Wayland) at run time, so no library names them; and
    # the interface texts are Japanese.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-japanese-gothic")
endif()

include(CPack)
