# 64-bit ARM Linux: apt-get install -y g++-aarch64-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LINEPIK_CROSS_TRIPLE aarch64-linux-gnu)
set(LINEPIK_QEMU_ARCH aarch64)
set(LINEPIK_CROSS_LOADER ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
