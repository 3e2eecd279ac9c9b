# The hardening Debian builds its packages with, for the optimised builds the
# package is made from. The debug builds (dev, asan, fuzz) stay as they are:
# _FORTIFY_SOURCE needs optimisation, and the sanitizers bring their own
# checks.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
  if(WIN32)
    # MinGW's stack guard and fortified calls live in libssp, which only the
    # link with the option itself brings in. Read-only relocations are ELF's;
    # MinGW's linker marks its programs for address randomisation and
    # no-execute data by itself.
    add_link_options(-fstack-protector-strong)
  else()
    add_link_options(LINKER:-z,relro,-z,now)
  endif()
endif()
