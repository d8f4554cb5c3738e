// libsumworks.so is sumworks_core linked whole; CMake wants one source of the target's own.
