# SHA-256 and SHA-512: the classes, the reference kernels, and the faster variants.
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/sha2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha256_portable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha512_portable.cpp)
