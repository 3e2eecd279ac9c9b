# What the Windows build (cmake/mingw-w64.cmake) needs before its targets:
# the cross-built libraries, and the Wine prefix its programs run in.
if(NOT EXISTS ${TEISHUTSU_MINGW_PREFIX}/.complete)
  message(FATAL_ERROR "The libraries of the Windows build are not built: run "
    "scripts/windows-deps.sh (it builds them into ${TEISHUTSU_MINGW_PREFIX}).")
endif()

# Made once per build folder: the first start of a new prefix takes seconds,
# and tests started together on a prefix not made yet would race to make it.
if(CMAKE_CROSSCOMPILING_EMULATOR AND NOT EXISTS ${TEISHUTSU_WINEPREFIX}/system.reg)
  message(STATUS "Wine prefix ${TEISHUTSU_WINEPREFIX}")
  find_program(TEISHUTSU_WINESERVER wineserver REQUIRED)
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init
    RESULT_VARIABLE wineboot_status OUTPUT_QUIET ERROR_QUIET TIMEOUT 300)
  execute_process(COMMAND env WINEPREFIX=${TEISHUTSU_WINEPREFIX} ${TEISHUTSU_WINESERVER} -w
    TIMEOUT 120)
  if(NOT wineboot_status EQUAL 0 OR NOT EXISTS ${TEISHUTSU_WINEPREFIX}/system.reg)
    file(REMOVE_RECURSE ${TEISHUTSU_WINEPREFIX})
    message(FATAL_ERROR "Wine could not make its prefix ${TEISHUTSU_WINEPREFIX} "
      "(wineboot: ${wineboot_status})")
  endif()
endif()
