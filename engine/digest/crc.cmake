# CRC16 and CRC32: the classes, the reference kernels, and the faster variants.
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/crc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crc_bytewise.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crc_slicing.cpp)
# The rest of this file is for x86-64 only.
if(NOT SUMWORKS_X86_64)
    return()
endif()
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/crc_pclmul.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crc_vpclmul.cpp)

# Folding variants: each file gets exactly the instructions its kernels use; the kernel table
# calls them only when the CPU (and, for the 64-byte registers, the OS) supports these.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/crc_pclmul.cpp
    TARGET_DIRECTORY sumworks_core PROPERTIES COMPILE_OPTIONS "-msse4.1;-mpclmul")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/crc_vpclmul.cpp
    TARGET_DIRECTORY sumworks_core PROPERTIES
    COMPILE_OPTIONS "-mavx512f;-mavx512bw;-mavx512vl;-mpclmul;-mvpclmulqdq")
