# Shared part of the toolchain files for Debian's cross compilers on an amd64
# machine. The including file sets BRISKO_CROSS_TRIPLET (the GNU triplet),
# BRISKO_CROSS_PROCESSOR, BRISKO_CROSS_DEBIAN_ARCH and BRISKO_CROSS_QEMU.
#
# The libraries come from Debian's multiarch packages (`libfmt-dev:arm64`, ...)
# under /usr/lib/<triplet>, beside the build machine's own; the compilers know
# those folders. A -dev package that cannot be installed beside the amd64 one
# (yaml-cpp's is not Multi-Arch: same) is unpacked by scripts/deps into a
# folder of its own per architecture instead, searched first.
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
list(PREPEND CMAKE_PREFIX_PATH ${_brisko_unpacked})
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${BRISKO_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")

# Programs of the build run under user-mode qemu: the tests, test discovery,
# and the runs that make the man pages and completion scripts. They load the
# target's C library that multiarch installs (libc6:<arch>, which the -dev
# packages above bring), where the kernel would: /lib/ld-linux-*.so.
# `qemu -L /usr/<triplet>` would load the cross toolchain's dynamic loader
# but still find the multiarch libc.so.6, a different build of glibc, and
# threads then hang. No binfmt_misc registration is needed either way.
find_program(BRISKO_CROSS_QEMU_PROGRAM ${BRISKO_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${BRISKO_CROSS_QEMU_PROGRAM})

# The Debian architecture of the packages this build makes.
set(BRISKO_DEBIAN_ARCH ${BRISKO_CROSS_DEBIAN_ARCH})
