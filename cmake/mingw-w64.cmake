# Cross-building for 64-bit Windows with Debian's MinGW-w64, the variant with
# posix threads (std::thread needs it). The libraries Debian does not ship
# for MinGW come from the cache scripts/windows-deps.sh builds; its folder is
# TEISHUTSU_MINGW_PREFIX, asked from the script when not given.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(teishutsu_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${teishutsu_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${teishutsu_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${teishutsu_mingw}-windres)
set(CMAKE_AR ${teishutsu_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${teishutsu_mingw}-ranlib CACHE FILEPATH "")

if(NOT TEISHUTSU_MINGW_PREFIX)
  execute_process(
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-deps.sh --prefix
    OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(TEISHUTSU_MINGW_PREFIX ${prefix} CACHE PATH "The cross-built libraries (scripts/windows-deps.sh)")
endif()
# The checks CMake compiles on its own read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TEISHUTSU_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${teishutsu_mingw} ${TEISHUTSU_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR}
    "${TEISHUTSU_MINGW_PREFIX}/lib/pkgconfig:/usr/${teishutsu_mingw}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Every program is one file that runs without DLLs beside it: the compiler's
# run-time and the libraries are linked in (the cache holds archives only;
# zlib's import library would bring zlib1.dll back).
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Programs and tests run under Wine, in a prefix of the build's own (the
# project creates it once, at configure time): no display, so no window opens
# on someone's screen; no offer to install Mono or Gecko and no menu entries
# in the user's home; code page 932 as on a Japanese Windows.
find_program(TEISHUTSU_WINE wine)
if(TEISHUTSU_WINE)
  set(TEISHUTSU_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR
    env -u DISPLAY -u WAYLAND_DISPLAY
    WINEPREFIX=${TEISHUTSU_WINEPREFIX} WINEDEBUG=-all
    "WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d"
    LC_ALL=ja_JP.UTF-8
    ${TEISHUTSU_WINE})
endif()
