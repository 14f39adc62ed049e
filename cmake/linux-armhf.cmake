# 32-bit ARM Linux, hard-float (Debian's armhf: ARMv7, VFPv3-D16, NEON not
# assumed): apt-get install -y g++-arm-linux-gnueabihf qemu-user
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(LINEPIK_CROSS_TRIPLE arm-linux-gnueabihf)
set(LINEPIK_QEMU_ARCH arm)
set(LINEPIK_CROSS_LOADER ld-linux-armhf.so.3)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# GCC notes every call whose argument passing changed on 32-bit ARM in
# GCC 7.1; the program and its tests are all built by one compiler.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
