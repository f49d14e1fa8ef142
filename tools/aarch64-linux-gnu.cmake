# Cross-compiling for Linux on arm64 (aarch64) with Debian's cross compiler
# and Qt 6 for arm64 through multiarch; the arm64 programs the build runs
# (the picture maker, the tests' discovery) run under qemu-user:
#   cmake -DCMAKE_TOOLCHAIN_FILE=tools/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# binfmt_misc may not be there to start arm64 programs by themselves.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
# Qt's build tools (moc, rcc) are the build machine's, at the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# pkg-config reads arm64's .pc files (libxcb, libX11) and none of this machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
