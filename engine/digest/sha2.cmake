# SHA-256 and SHA-512: the classes and their portable kernels; arch/x86/ adds the x86-64 ones.
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/sha2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha2_portable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha256_scalar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha512_scalar.cpp)
