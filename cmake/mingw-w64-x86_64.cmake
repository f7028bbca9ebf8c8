# Cross build for 64-bit Windows with Debian's MinGW-w64; test programs run under Wine.
#
#   cmake -S . -B build-win -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake \
#         -DTARNWICK_BUILD_APP=OFF -DGTest_DIR=<a GoogleTest built with this file>/lib/cmake/GTest
#
# TARNWICK_MINGW_THREADS picks the compiler's thread model: posix (the default) or win32.
# The Windows program is built with win32 (scripts/stages/45-win32.sh, scripts/release.sh):
# its C++ run-time then locks with the system's own primitives, and no winpthreads is
# linked into tarnwick.exe (with posix, libstdc++'s locks for static locals and exceptions
# pull it in). Nothing in the program starts a thread. GCC 12's win32 model has no
# std::mutex, which GoogleTest needs, so the tests and the inspector keep posix.
#
# scripts/stages/40-windows.sh does all of it, GoogleTest and a private Wine prefix included
# (mingw_gtest in scripts/lib.sh, scripts/wine-prefix.sh).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARNWICK_MINGW_TRIPLET x86_64-w64-mingw32)
if(NOT TARNWICK_MINGW_THREADS)
    set(TARNWICK_MINGW_THREADS posix)
endif()
if(NOT TARNWICK_MINGW_THREADS MATCHES "^(posix|win32)$")
    message(FATAL_ERROR "TARNWICK_MINGW_THREADS is posix or win32, not ${TARNWICK_MINGW_THREADS}")
endif()
set(TARNWICK_MINGW_THREADS ${TARNWICK_MINGW_THREADS} CACHE STRING "MinGW-w64 thread model: posix or win32")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARNWICK_MINGW_THREADS)
if(CMAKE_CXX_COMPILER AND NOT CMAKE_CXX_COMPILER MATCHES "-${TARNWICK_MINGW_THREADS}$")
    message(FATAL_ERROR "this build folder was made with ${CMAKE_CXX_COMPILER}, not the "
        "${TARNWICK_MINGW_THREADS} thread model: use a new build folder")
endif()
find_program(CMAKE_C_COMPILER NAMES ${TARNWICK_MINGW_TRIPLET}-gcc-${TARNWICK_MINGW_THREADS} REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TARNWICK_MINGW_TRIPLET}-g++-${TARNWICK_MINGW_THREADS} REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TARNWICK_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TARNWICK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Link the GCC and C++ run-times (and with posix threads winpthreads) in, so that the
# programs need no DLLs beside them, under Wine or anywhere else.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Windows 10 API level.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00")

# Test programs run through a wrapper that tells Wine's own failures apart from failing
# tests. Debian installs the 64-bit loader outside PATH.
find_program(TARNWICK_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine NO_CACHE)
if(TARNWICK_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
endif()
