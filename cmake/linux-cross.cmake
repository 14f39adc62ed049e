# Shared by the Linux cross toolchain files: each sets LINEPIK_CROSS_TRIPLE,
# CMAKE_SYSTEM_PROCESSOR, LINEPIK_QEMU_ARCH and LINEPIK_CROSS_LOADER (the
# name of the target's program loader), then includes this file.
#
# Debian's cross compilers (g++-TRIPLE) build the program and its tests;
# qemu-user runs the tests, with the target's C and C++ libraries taken from
# /usr/TRIPLE/lib, where Debian's cross packages put them.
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

# qemu runs the target's own loader, which loads the program with its
# libraries from /usr/TRIPLE/lib. Not qemu's -L, which lays /usr/TRIPLE
# over "/" for every name: there "/" itself opens /usr/TRIPLE, and a run
# walks each absolute name from "/". Through the loader no name is mapped;
# only /proc/self/exe names the loader, not the program.
set(LINEPIK_CROSS_LIBRARIES ${LINEPIK_CROSS_ROOT}/lib)
if(NOT EXISTS ${LINEPIK_CROSS_LIBRARIES}/${LINEPIK_CROSS_LOADER})
  message(FATAL_ERROR "${LINEPIK_CROSS_LIBRARIES}/${LINEPIK_CROSS_LOADER} not found: "
                      "apt-get install -y g++-${LINEPIK_CROSS_TRIPLE}")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${LINEPIK_QEMU} ${LINEPIK_CROSS_LIBRARIES}/${LINEPIK_CROSS_LOADER} --library-path
                                  ${LINEPIK_CROSS_LIBRARIES})
# A static program (LINEPIK_STATIC) has no loader and needs no library: qemu
# runs it alone. The test programs stay dynamic and use the words above.
set(LINEPIK_STATIC_PROGRAM_EMULATOR ${LINEPIK_QEMU})
