# Cross-builds the Windows program on Debian with mingw-w64 (package
# g++-mingw-w64-x86-64). The program is linked statically, so prsloom.exe
# needs no DLL beside it. A CMAKE_CROSSCOMPILING_EMULATOR (wine) runs it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PRSLOOM_MINGW_PREFIX x86_64-w64-mingw32)
# The program starts no threads, so either of Debian's thread models serves.
find_program(CMAKE_CXX_COMPILER NAMES ${PRSLOOM_MINGW_PREFIX}-g++ ${PRSLOOM_MINGW_PREFIX}-g++-win32
             ${PRSLOOM_MINGW_PREFIX}-g++-posix REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${PRSLOOM_MINGW_PREFIX}-gcc ${PRSLOOM_MINGW_PREFIX}-gcc-win32
             ${PRSLOOM_MINGW_PREFIX}-gcc-posix)
find_program(CMAKE_RC_COMPILER NAMES ${PRSLOOM_MINGW_PREFIX}-windres)
find_program(CMAKE_STRIP NAMES ${PRSLOOM_MINGW_PREFIX}-strip)

set(CMAKE_FIND_ROOT_PATH /usr/${PRSLOOM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static C and C++ run-times, and the 8 MiB stack that Linux gives by default
# rather than Windows' 1 MiB, so deep nesting behaves alike on both. No time
# stamp in the header, so that two builds of the same sources are the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--stack,8388608 -Wl,--no-insert-timestamp")

find_program(PRSLOOM_WINE NAMES wine wine64)
if(PRSLOOM_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PRSLOOM_WINE})
endif()
