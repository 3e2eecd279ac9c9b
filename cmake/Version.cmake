# Writes the version header: the release number, followed by the commit when
# the source is a git checkout. Run as a script at every build (and once at
# configure time) because a commit changes the version without any file the
# build knows of changing; the header is rewritten only when its text
# changes, so an unchanged commit recompiles nothing.
#
#   cmake -DSOURCE_DIR=… -DPROJECT_VERSION=… -DTEMPLATE=… -DOUTPUT=… -P Version.cmake
foreach(variable SOURCE_DIR PROJECT_VERSION TEMPLATE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "Version.cmake needs -D${variable}=…")
  endif()
endforeach()

set(TEISHUTSU_VERSION ${PROJECT_VERSION})
# Only the source's own .git (a folder, or a worktree's file): a source
# tarball unpacked inside some other repository must not take that
# repository's commit. Without git, or when git refuses the checkout (owned
# by another user), the release number alone.
if(EXISTS ${SOURCE_DIR}/.git)
  find_program(TEISHUTSU_GIT git)
  if(TEISHUTSU_GIT)
    # --exclude=* ignores tags: the release number is project()'s, and the
    # commit is asked for as a name that never changes its form.
    execute_process(
      COMMAND ${TEISHUTSU_GIT} -C ${SOURCE_DIR} describe --always --dirty --exclude=*
      OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET RESULT_VARIABLE status)
    if(status EQUAL 0 AND commit MATCHES "^[0-9a-f]+(-dirty)?$")
      set(TEISHUTSU_VERSION "${PROJECT_VERSION} (g${commit})")
    endif()
  endif()
endif()

configure_file(${TEMPLATE} ${OUTPUT}.new @ONLY)
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
