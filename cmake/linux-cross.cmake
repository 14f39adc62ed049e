# Shared by the Linux cross toolchain files: each sets LINEPIK_CROSS_TRIPLE
# and CMAKE_SYSTEM_PROCESSOR, then includes this file.
#
# Debian's cross compilers (g++-TRIPLE) build the program and its tests;
# qemu-user runs the tests, with the target's C and C++ libraries taken from
# /usr/TRIPLE, where Debian's cross packages put them.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${LINEPIK_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LINEPIK_CROSS_TRIPLE}-g++)

set(LINEPIK_CROSS_ROOT /usr/${LINEPIK_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${LINEPIK_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-user (qemu-ARCH) or qemu-user-static (qemu-ARCH-static), whichever
# is installed.
find_program(LINEPIK_QEMU NAMES qemu-${LINEPIK_QEMU_ARCH} qemu-${LINEPIK_QEMU_ARCH}-static
             NO_CMAKE_FIND_ROOT_PATH)
if(NOT LINEPIK_QEMU)
  message(FATAL_ERROR "qemu-${LINEPIK_QEMU_ARCH} not found: apt-get install -y qemu-user")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${LINEPIK_QEMU} -L ${LINEPIK_CROSS_ROOT})
