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

# The screens' fonts (メイリオ, ＭＳ Ｐゴシック) are Windows ones that Wine
# does not bring: the IPA fonts the Linux build draws with stand in for
# them, so that the screens under Wine show Japanese text rather than empty
# boxes. Copied again when a prefix made earlier lacks them.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  file(GLOB teishutsu_ipa_fonts /usr/share/fonts/opentype/ipafont-gothic/*.ttf)
  if(NOT teishutsu_ipa_fonts)
    message(FATAL_ERROR "The IPA fonts are not installed (Debian fonts-ipafont-gothic): "
      "run scripts/install-deps.sh")
  endif()
  file(COPY ${teishutsu_ipa_fonts} DESTINATION ${TEISHUTSU_WINEPREFIX}/drive_c/windows/Fonts)
endif()

# Qt for Windows, cross-built by scripts/windows-qt.sh into a cache of its
# own; moc, rcc and uic are the Linux ones of the same version.
if(TEISHUTSU_WITH_QT)
  if(NOT TEISHUTSU_QT_PREFIX)
    execute_process(
      COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows-qt.sh --prefix
      OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(TEISHUTSU_QT_PREFIX ${prefix} CACHE PATH "Qt for Windows (scripts/windows-qt.sh)")
  endif()
  if(NOT EXISTS ${TEISHUTSU_QT_PREFIX}/.complete)
    message(FATAL_ERROR "Qt for Windows is not built: run scripts/windows-qt.sh "
      "(it builds it into ${TEISHUTSU_QT_PREFIX}).")
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH ${TEISHUTSU_QT_PREFIX})
  # Programs run under Wine find Qt's DLLs, and the compiler's run-time they
  # need, in Qt's own folder; Qt finds its plugins from there.
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR
      env "WINEPATH=Z:${TEISHUTSU_QT_PREFIX}/bin" ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
    OUTPUT_VARIABLE build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(QT_HOST_PATH /usr CACHE PATH "Where this machine's Qt tools are")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${build_multiarch}/cmake CACHE PATH
    "This machine's Qt packages (their tools)")
endif()
