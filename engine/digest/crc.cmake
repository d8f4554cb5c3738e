# CRC16 and CRC32: the classes and their portable kernels; arch/x86/ adds the x86-64 ones.
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/crc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crc_bytewise.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crc_slicing.cpp)
