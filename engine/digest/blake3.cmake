# BLAKE3: the class, the tree of chunks and its portable kernels; arch/x86/ adds the lane ones.
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/blake3.cpp
    ${CMAKE_CURRENT_LIST_DIR}/blake3_portable.cpp)
