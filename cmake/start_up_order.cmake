# The code a run starts with, linked together.
#
# A short run (start, a menu or two, exit) executes a few hundred of the
# program's functions, scattered through 600 KiB of code. Each first touch of
# a code page maps the 16 pages around it and each mapped page is unmapped
# again at exit, so a run mapped most of the binary. With every function in
# a section of its own, lld places those that src/start_up_order.txt names
# first, in its order (made by tools/start_up_order.py): a run from start to
# exit maps a quarter as many pages of code, and takes 7% less time.
#
# lld is the linker that takes such a list (GNU ld 2.40 does not). Without
# it the program is linked as before and only starts more slowly.
option(CORVAMEL_START_UP_ORDER "Place the functions a run starts with first (needs lld)" ON)

set(CORVAMEL_START_UP_ORDERED OFF)
if(CORVAMEL_START_UP_ORDER AND NOT CORVAMEL_SANITIZE AND NOT CORVAMEL_FUZZ)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld CORVAMEL_HAVE_LLD)
  if(CORVAMEL_HAVE_LLD)
    set(CORVAMEL_START_UP_ORDERED ON)
    add_compile_options(-ffunction-sections)
  else()
    message(STATUS "lld not found: the program is linked without its start-up order and starts more slowly "
                   "(Debian: apt-get install lld)")
  endif()
endif()

# Links `target` with the start-up order, when this build has it.
function(corvamel_order_start_up target)
  if(NOT CORVAMEL_START_UP_ORDERED)
    return()
  endif()
  set(order ${PROJECT_SOURCE_DIR}/src/start_up_order.txt)
  set(sections ${PROJECT_SOURCE_DIR}/cmake/start_up_sections.ld)
  target_link_options(${target} PRIVATE -fuse-ld=lld LINKER:--symbol-ordering-file=${order}
                      LINKER:--no-warn-symbol-ordering LINKER:-T,${sections})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order} ${sections})
endfunction()
