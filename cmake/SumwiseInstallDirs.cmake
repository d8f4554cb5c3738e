# Relative paths between the GNUInstallDirs folders, for installed files that must find each
# other under whatever prefix the tree is installed (cmake --install --prefix, a package):
#   SUMWISE_BIN_TO_LIB        from the bin dir to the lib dir, for the programs' RUNPATH
#   SUMWORKS_PC_PREFIX        prefix, libdir and includedir as sumworks.pc names them: relative
#   SUMWORKS_PC_LIBDIR        to the .pc file's own folder through ${pcfiledir}, so that the
#   SUMWORKS_PC_INCLUDEDIR    file stays right when the tree moves (absolute where a folder
#                             was configured absolute)
file(RELATIVE_PATH SUMWISE_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
if(SUMWISE_BIN_TO_LIB STREQUAL "")
    set(SUMWISE_BIN_TO_LIB ".")
endif()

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
