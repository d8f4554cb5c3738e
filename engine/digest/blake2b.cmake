# BLAKE2b: the class and its portable kernel; arch/x86/ adds the x86-64 ones.
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/blake2b.cpp
    ${CMAKE_CURRENT_LIST_DIR}/blake2b_portable.cpp)
