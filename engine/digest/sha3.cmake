# SHA-3: the classes over Keccak-f[1600] and its portable kernels; arch/x86/ adds the BMI one.
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/sha3.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keccak_portable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keccak_unrolled.cpp)
