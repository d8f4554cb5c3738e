# SHA-256 and SHA-512: the classes, the reference kernels, and the faster variants.
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/sha2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha2_portable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha256_scalar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha512_scalar.cpp)
# The rest of this file is for x86-64 only.
if(NOT SUMWORKS_X86_64)
    return()
endif()
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/sha256_bmi2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha256_shani.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha2_avx2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha2_avx512.cpp)

# Variants beyond baseline x86-64 get their instruction sets per file; the kernel table runs
# them only on CPUs that have them.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/sha256_shani.cpp TARGET_DIRECTORY
    sumworks_core PROPERTIES COMPILE_OPTIONS "-mssse3;-msse4.1;-msha")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/sha256_bmi2.cpp TARGET_DIRECTORY
    sumworks_core PROPERTIES COMPILE_OPTIONS "-mbmi;-mbmi2")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/sha2_avx2.cpp TARGET_DIRECTORY
    sumworks_core PROPERTIES COMPILE_OPTIONS "-mavx2;-mbmi;-mbmi2")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/sha2_avx512.cpp TARGET_DIRECTORY
    sumworks_core PROPERTIES COMPILE_OPTIONS "-mavx2;-mbmi;-mbmi2;-mavx512f;-mavx512vl")
