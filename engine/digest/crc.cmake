# CRC16 and CRC32: the classes, the reference kernels, and the faster variants.
target_sources(sumworks_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/crc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crc_bytewise.cpp)
