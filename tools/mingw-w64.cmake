# Cross-compiling for Windows with Debian's mingw-w64, the -posix compilers
# (the others have no std::thread or std::mutex in GCC 12):
#   cmake -DCMAKE_TOOLCHAIN_FILE=tools/mingw-w64.cmake -DGREETING_WINDOWS_ARCH=x86_64   (or i686)
set(CMAKE_SYSTEM_NAME Windows)
if(NOT GREETING_WINDOWS_ARCH)
  set(GREETING_WINDOWS_ARCH x86_64)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${GREETING_WINDOWS_ARCH})
set(triple ${GREETING_WINDOWS_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# One file each: no DLL of the compiler's beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
