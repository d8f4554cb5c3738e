# Relative paths between the GNUInstallDirs folders, for installed files that must find each
# other under whatever prefix the tree is installed (cmake --install --prefix, a package):
#   SUMWISE_BIN_TO_LIB        from the bin dir to the lib dir
#   SUMWISE_INSTALL_RPATH     the installed programs' RUNPATH: $ORIGIN/SUMWISE_BIN_TO_LIB, or
#                             empty when the lib dir is one the loader searches anyway
#   SUMWORKS_PC_PREFIX        prefix, libdir and includedir as sumworks.pc names them: relative
#   SUMWORKS_PC_LIBDIR        to the .pc file's own folder through ${pcfiledir}, so that the
#   SUMWORKS_PC_INCLUDEDIR    file stays right when the tree moves (absolute where a folder
#                             was configured absolute)
file(RELATIVE_PATH SUMWISE_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
if(SUMWISE_BIN_TO_LIB STREQUAL "")
    set(SUMWISE_BIN_TO_LIB ".")
endif()

# Under a prefix of the user's choosing (/usr/local, ~/.local, /opt/...), the programs find
# libsumworks.so through a RUNPATH relative to themselves. In a system lib dir (a distribution
# package: /usr/lib/<multiarch>) the loader finds it by itself, and a RUNPATH there would
# only let a stray copy beside the program shadow the system's library.
set(SUMWISE_INSTALL_RPATH "$ORIGIN/${SUMWISE_BIN_TO_LIB}")
foreach(_dir IN LISTS CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
    if(_dir STREQUAL CMAKE_INSTALL_FULL_LIBDIR)
        set(SUMWISE_INSTALL_RPATH "")
    endif()
endforeach()
unset(_dir)

if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(SUMWORKS_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
    set(SUMWORKS_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
    file(RELATIVE_PATH _up ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
    string(REGEX REPLACE "/$" "" _up "${_up}")
    set(SUMWORKS_PC_PREFIX "\${pcfiledir}/${_up}")
    set(SUMWORKS_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    unset(_up)
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(SUMWORKS_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
    set(SUMWORKS_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
