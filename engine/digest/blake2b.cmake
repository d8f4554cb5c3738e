# BLAKE2b: the class, the reference kernel, and the faster variants.
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/blake2b.cpp
    ${CMAKE_CURRENT_LIST_DIR}/blake2b_portable.cpp)
# The rest of this file is for x86-64 only.
if(NOT SUMWORKS_X86_64)
    return()
endif()
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/blake2b_avx2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/blake2b_avx512.cpp)

# Variants beyond baseline x86-64 get their instruction sets per file; the kernel table runs
# them only on CPUs that have them.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/blake2b_avx2.cpp TARGET_DIRECTORY
    sumworks_core PROPERTIES COMPILE_OPTIONS "-mavx2")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/blake2b_avx512.cpp TARGET_DIRECTORY
    sumworks_core PROPERTIES COMPILE_OPTIONS "-mavx2;-mavx512f;-mavx512vl")
