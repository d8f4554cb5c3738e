# MD5 and SHA-1: the classes, the reference kernels, and the faster variants.
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/md5_sha1.cpp
    ${CMAKE_CURRENT_LIST_DIR}/md5_portable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/md5_unrolled.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha1_portable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha1_unrolled.cpp)
# The rest of this file is for x86-64 only.
if(NOT SUMWORKS_X86_64)
    return()
endif()
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/sha1_avx2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha1_avx512.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha1_shani.cpp)

# Variants beyond baseline x86-64 get their instruction sets per file; the kernel table runs
# them only on CPUs that have them.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/sha1_shani.cpp TARGET_DIRECTORY
    sumworks_core PROPERTIES COMPILE_OPTIONS "-mssse3;-msse4.1;-msha")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/sha1_avx2.cpp TARGET_DIRECTORY
    sumworks_core PROPERTIES COMPILE_OPTIONS "-mavx2;-mbmi;-mbmi2")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/sha1_avx512.cpp TARGET_DIRECTORY
    sumworks_core PROPERTIES COMPILE_OPTIONS "-mavx2;-mbmi;-mbmi2;-mavx512f;-mavx512vl")
