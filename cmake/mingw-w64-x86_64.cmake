# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 GCC.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DZELEXP_WIN_PREFIX=<deps> ...
# The posix-threads compilers are named explicitly: the win32-threads variant,
# which may be the default x86_64-w64-mingw32-g++, has no std::thread or
# std::mutex in GCC 12.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZELEXP_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELEXP_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELEXP_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELEXP_MINGW_TRIPLE}-windres)

# Prefixes holding cross-built dependencies (GMP, GoogleTest), searched after
# the MinGW sysroot. Passed on to try_compile projects as well.
set(ZELEXP_WIN_PREFIX "" CACHE PATH "Prefixes of the cross-built dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELEXP_WIN_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${ZELEXP_MINGW_TRIPLE} ${ZELEXP_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs built here (test discovery, CTest, the package test) run
# through Wine.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(ZELEXP_WINE NAMES wine64 wine)
  if(ZELEXP_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELEXP_WINE})
  endif()
endif()
