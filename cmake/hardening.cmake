# The hardening Debian 12 builds its packages with (`dpkg-buildflags` with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all on amd64), and CET's branch marks,
# for a program that holds passwords in its memory:
#
#   -fstack-protector-strong        a canary in every function with a local array
#   -D_FORTIFY_SOURCE=2             the C library's checked string and memory calls
#                                   (optimised builds: it needs the optimiser, and
#                                   glibc warns at -O0)
#   -Wformat -Werror=format-security
#   PIE (-fPIE, -pie)               the program loaded at a random address
#   -z relro -z now                 relocations resolved at start, then read-only
#   -fcf-protection                 CET: indirect branch and return checks, where
#                                   the compiler and the target have it (the
#                                   kernel enforces them only when every part of
#                                   the link, the C library's start files too,
#                                   is marked)
#
# On by default in every build. The sanitizer and fuzz builds leave it out:
# AddressSanitizer checks those calls itself, the fortified ones hide them
# from it, and neither build is installed.
option(CORVAMEL_HARDENING "Build with the distribution's hardening flags" ON)

set(CORVAMEL_HARDENED OFF)
if(CORVAMEL_HARDENING AND NOT CORVAMEL_SANITIZE AND NOT CORVAMEL_FUZZ)
  set(CORVAMEL_HARDENED ON)
  include(CheckCXXCompilerFlag)

  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # Undefined first: a compiler that defines it itself (as some distributions'
  # do) would otherwise warn that it is defined twice.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")

  check_cxx_compiler_flag(-fcf-protection CORVAMEL_HAVE_CF_PROTECTION)
  if(CORVAMEL_HAVE_CF_PROTECTION)
    add_compile_options(-fcf-protection)
  endif()

  # -fPIE for every object, the libraries of the layers included: CMake's own
  # POSITION_INDEPENDENT_CODE would build those with -fPIC, whose calls
  # between global functions may not be inlined (they could be interposed
  # in a shared library), which cost the record reader and the search a
  # sixth of their speed. Nothing here is a shared library.
  add_compile_options(-fPIE)
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>")

  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
