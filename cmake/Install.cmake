# What `cmake --install` puts where, and the Debian package CPack makes of
# it. The program runs from an exam kit's folder, so it is installed apart
# from the commands, in libexec, and teishutsu-install-kit copies it into a
# kit together with the settings template and a desktop launcher for it.
include(GNUInstallDirs)

set(teishutsu_program_dir ${CMAKE_INSTALL_LIBEXECDIR}/teishutsu)
set(teishutsu_data_dir ${CMAKE_INSTALL_DATADIR}/teishutsu)

install(TARGETS teishutsu RUNTIME DESTINATION ${teishutsu_program_dir})
install(TARGETS jkp-check jkp-pack jkp-survey RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The install-kit script finds the program and the templates relative to its
# own folder, so the package also works unpacked into another root.
file(RELATIVE_PATH RELATIVE_PROGRAM_DIR /${CMAKE_INSTALL_BINDIR} /${teishutsu_program_dir})
file(RELATIVE_PATH RELATIVE_DATA_DIR /${CMAKE_INSTALL_BINDIR} /${teishutsu_data_dir})
configure_file(packaging/teishutsu-install-kit.in
  ${PROJECT_BINARY_DIR}/packaging/teishutsu-install-kit @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/packaging/teishutsu-install-kit
  DESTINATION ${CMAKE_INSTALL_BINDIR})

include(${CMAKE_CURRENT_LIST_DIR}/SettingsTemplate.cmake)
install(FILES ${PROJECT_BINARY_DIR}/packaging/teishutsu.ini DESTINATION ${teishutsu_data_dir})
install(FILES packaging/teishutsu.desktop.in DESTINATION ${teishutsu_data_dir}
  RENAME teishutsu.desktop)
install(FILES packaging/teishutsu.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Who answers for the package: the maintainer field of the .deb and the
# contact of its copyright file. A release sets the address it reads.
set(TEISHUTSU_MAINTAINER "The teishutsu developers <teishutsu@example.org>"
  CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

# Debian's documents: the copyright file, the changelog made from NEWS.md
# (a native package's changelog.gz) and the manual pages, compressed with
# gzip -9n so that the same sources give the same bytes. One page documents
# every command; the others' pages lead to it.
set(doc_build_dir ${PROJECT_BINARY_DIR}/packaging/doc)
configure_file(packaging/copyright.in ${doc_build_dir}/copyright @ONLY)
add_custom_command(OUTPUT ${doc_build_dir}/changelog.gz
  COMMAND sh ${PROJECT_SOURCE_DIR}/packaging/news-to-changelog.sh
          ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_VERSION} "${TEISHUTSU_MAINTAINER}"
          > ${doc_build_dir}/changelog
  COMMAND gzip -9nf ${doc_build_dir}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/packaging/news-to-changelog.sh
  VERBATIM)
set(man_pages ${doc_build_dir}/teishutsu.1.gz)
add_custom_command(OUTPUT ${doc_build_dir}/teishutsu.1.gz
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/teishutsu.1 > ${doc_build_dir}/teishutsu.1.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/teishutsu.1
  VERBATIM)
foreach(command teishutsu-install-kit jkp-check jkp-pack jkp-survey)
  file(CONFIGURE OUTPUT ${doc_build_dir}/${command}.1 CONTENT ".so man1/teishutsu.1\n")
  add_custom_command(OUTPUT ${doc_build_dir}/${command}.1.gz
    COMMAND gzip -9nc ${doc_build_dir}/${command}.1 > ${doc_build_dir}/${command}.1.gz
    DEPENDS ${doc_build_dir}/${command}.1
    VERBATIM)
  list(APPEND man_pages ${doc_build_dir}/${command}.1.gz)
endforeach()
add_custom_target(package_documents ALL DEPENDS ${doc_build_dir}/changelog.gz ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${doc_build_dir}/copyright ${doc_build_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME teishutsu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Submission-file creator of a computer-skills exam kit")
set(CPACK_PACKAGE_DESCRIPTION [=[
At the end of a computer-skills exam, teishutsu registers the examinee,
makes them confirm their answer files and writes the submission file, a
password-protected ZIP archive with Shift_JIS names and the extension .jkp.
The program runs from the exam kit's folder; teishutsu-install-kit puts it
into a kit, jkp-check checks a kit before the exam, jkp-pack builds a
submission file from a kit's answers and jkp-survey prints the answer-file
survey of a kit.]=])
set(CPACK_PACKAGE_CONTACT "${TEISHUTSU_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The shared libraries' packages come from dpkg-shlibdeps; what is loaded
# at run time without being linked is named here: the X11 platform plugin,
# Qt's Japanese translations and the fonts the screens are drawn with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, qt6-translations-l10n, fonts-ipafont-gothic, fonts-ipafont-mincho")
set(CPACK_STRIP_FILES ON)
include(CPack)
