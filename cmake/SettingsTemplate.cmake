# The settings template both deliveries ship (the Debian package and the
# Windows zip): the demo kit's settings file without its password, so the
# two never drift apart; CR LF like the kit's INI files. Written to
# ${PROJECT_BINARY_DIR}/packaging/teishutsu.ini.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/kit/teishutsu.ini)
file(READ ${PROJECT_SOURCE_DIR}/kit/teishutsu.ini settings)
string(REGEX REPLACE "\nPassword=[^\r\n]*" "\nPassword=" settings "${settings}")
string(REPLACE "\r\n" "\n" settings "${settings}")
string(REPLACE "\n" "\r\n" settings "${settings}")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/teishutsu.ini "${settings}")
