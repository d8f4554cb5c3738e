# BLAKE2b: the class and the reference kernel.
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/blake2b.cpp
    ${CMAKE_CURRENT_LIST_DIR}/blake2b_portable.cpp)
