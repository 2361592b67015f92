# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread model, so that
# the C++ standard library has its threads). scripts/build_windows.sh uses it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)

# Libraries built for the target elsewhere (the static wxWidgets) are found under
# TAVRIN_WINDOWS_PREFIX as well as under the compiler's own root.
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw} ${TAVRIN_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file to copy: the compiler's own runtime is linked in, not left as DLLs beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest runs the test programs under wine.
find_program(WINE_PROGRAM NAMES wine)
if(WINE_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_PROGRAM})
endif()
