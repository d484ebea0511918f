# Shared part of the toolchain files for Debian's cross compilers on an amd64
# machine. The including file sets BRISKO_CROSS_TRIPLET (the GNU triplet),
# BRISKO_CROSS_PROCESSOR, BRISKO_CROSS_DEBIAN_ARCH and BRISKO_CROSS_QEMU.
#
# The target's libraries come from Debian's multiarch packages
# (`libgtest-dev:arm64`, `libssl-dev:arm64`, ...) under /usr/lib/<triplet>,
# beside the build machine's own; the compilers know those folders. The -dev
# packages of yaml-cpp and fmt, which scripts/deps cannot install beside the
# machine's own (it says why), it unpacks into a folder per architecture,
# searched first.
#
# No compiler or linker flags here: the presets that use these files inherit
# the release preset, and whatever release builds get (hardening included)
# applies to them unchanged.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${BRISKO_CROSS_PROCESSOR})
set(CMAKE_CXX_COMPILER ${BRISKO_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${BRISKO_CROSS_TRIPLET})

# Every path stays the machine's own ("/"): the multiarch layout keeps the
# target's libraries apart by folder, not by root.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

set(BRISKO_CROSS_UNPACKED "/opt/brisko-cross/${BRISKO_CROSS_DEBIAN_ARCH}"
    CACHE PATH "Where scripts/deps unpacks the target's -dev packages that dpkg cannot install")
file(GLOB _brisko_unpacked LIST_DIRECTORIES true "${BRISKO_CROSS_UNPACKED}/*/usr")
if(NOT _brisko_unpacked)
  message(FATAL_ERROR "${BRISKO_CROSS_UNPACKED} holds no -dev package of the target: "
                      "run scripts/deps")
endif()
list(PREPEND CMAKE_PREFIX_PATH ${_brisko_unpacked})
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${BRISKO_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")

# Programs of the build run under user-mode qemu: the tests, test discovery,
# and the runs that make the man pages and completion scripts. They load the
# target's C library that multiarch installs (libc6:<arch>, from
# scripts/deps), where the kernel would: /lib/ld-linux-*.so.
# `qemu -L /usr/<triplet>` would load the cross toolchain's dynamic loader
# but still find the multiarch libc.so.6, a different build of glibc, and
# threads then hang. No binfmt_misc registration is needed either way.
find_program(BRISKO_CROSS_QEMU_PROGRAM ${BRISKO_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${BRISKO_CROSS_QEMU_PROGRAM})

# The Debian architecture of the packages this build makes.
set(BRISKO_DEBIAN_ARCH ${BRISKO_CROSS_DEBIAN_ARCH})
