# MD5 and SHA-1: the classes and their portable kernels; arch/x86/ adds the x86-64 ones.
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/md5_sha1.cpp
    ${CMAKE_CURRENT_LIST_DIR}/md5_portable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/md5_unrolled.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha1_portable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha1_unrolled.cpp)
