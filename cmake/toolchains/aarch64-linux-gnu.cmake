# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu (C library from
# libc6-dev-arm64-cross in /usr/aarch64-linux-gnu).
#
# SUMWISE_ARM64_SYSROOT (optional, cache or environment): a folder into which arm64 Debian
# packages were unpacked (usr/include, usr/lib/aarch64-linux-gnu), searched for the libraries
# the tests need (GoogleTest, OpenSSL, zlib). scripts/test_arm64.sh fills one.
#
# Test programs run through qemu-aarch64 when it is installed: CMake then runs them for test
# discovery and ctest runs them, without binfmt_misc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(arm64_libc /usr/aarch64-linux-gnu)
if(NOT SUMWISE_ARM64_SYSROOT AND DEFINED ENV{SUMWISE_ARM64_SYSROOT})
    set(SUMWISE_ARM64_SYSROOT "$ENV{SUMWISE_ARM64_SYSROOT}")
endif()
set(SUMWISE_ARM64_SYSROOT "${SUMWISE_ARM64_SYSROOT}" CACHE PATH
    "Folder of unpacked arm64 packages (GoogleTest, OpenSSL, zlib) for the tests")

# Only target folders are searched for libraries, headers and packages; tools come from the host.
set(CMAKE_FIND_ROOT_PATH ${arm64_libc})
if(SUMWISE_ARM64_SYSROOT)
    list(APPEND CMAKE_FIND_ROOT_PATH ${SUMWISE_ARM64_SYSROOT})
    # Headers that differ per architecture (OpenSSL's configuration) sit in a multiarch folder.
    set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES
        ${SUMWISE_ARM64_SYSROOT}/usr/include/aarch64-linux-gnu)
    set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
        ${SUMWISE_ARM64_SYSROOT}/usr/include/aarch64-linux-gnu)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(SUMWISE_QEMU_AARCH64 qemu-aarch64)
if(SUMWISE_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${SUMWISE_QEMU_AARCH64} -L ${arm64_libc})
endif()
