# 64-bit IBM Z Linux, big-endian: apt-get install -y g++-s390x-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(LINEPIK_CROSS_TRIPLE s390x-linux-gnu)
set(LINEPIK_QEMU_ARCH s390x)
set(LINEPIK_CROSS_LOADER ld64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
