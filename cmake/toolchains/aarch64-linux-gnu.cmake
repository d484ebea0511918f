# 64-bit ARM (Debian arm64): Raspberry Pi 3, 4 and 5 on a 64-bit OS.
set(BRISKO_CROSS_TRIPLET aarch64-linux-gnu)
set(BRISKO_CROSS_PROCESSOR aarch64)
set(BRISKO_CROSS_DEBIAN_ARCH arm64)
set(BRISKO_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
