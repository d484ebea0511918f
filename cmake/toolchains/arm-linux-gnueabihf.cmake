# 32-bit ARM with hardware floating point (Debian armhf, ARMv7): Raspberry Pi
# 2 and later on a 32-bit OS; not the ARMv6 Pi 1 and Zero.
set(BRISKO_CROSS_TRIPLET arm-linux-gnueabihf)
set(BRISKO_CROSS_PROCESSOR armv7l)
set(BRISKO_CROSS_DEBIAN_ARCH armhf)
set(BRISKO_CROSS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
