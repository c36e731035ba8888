# The include check of one layer (cmake -P, run by the build before the
# layer is compiled; see layers.cmake):
#
#   cmake -D LAYER=passwords -D SOURCE_ROOT=.../src -D "MAY_INCLUDE=passwords;console;files"
#         -D "FILES=a.cpp;a.hpp" -D STAMP=... -P check_includes.cmake
#
# Every include of ours is written "layer/name.hpp", from the layer's
# folder, and names a layer in MAY_INCLUDE. A folder of SOURCE_ROOT is a
# layer; an include whose first folder is none is the system's, and is
# written <name>. Refused: a relative include ("../x.hpp", "./x.hpp", a bare
# "x.hpp", which the compiler looks for beside the including file first), a
# layer not declared (even one the compiler can reach, handed on through
# another layer's headers), one of ours in angle brackets, and an include
# this check cannot read (a macro). The operating system's headers (POSIX's
# beyond the C and C++ libraries, and Linux's and the C library's own) are
# refused but in the files of OS_HEADERS_IN: the program talks to the system
# in system/ and terminal/ only. Touches STAMP when every include passes.
cmake_minimum_required(VERSION 3.24)

set(refusals 0)

# Prints one refusal as a compiler does, FILE:LINE: error: TEXT, the line
# found again by its text (only refused lines are looked up).
function(refuse file text line)
  file(READ ${file} content)
  string(FIND "${content}" "${line}" at)
  string(SUBSTRING "${content}" 0 ${at} before)
  string(REGEX REPLACE "[^\n]" "" newlines "${before}")
  string(LENGTH "${newlines}" number)
  math(EXPR number "${number} + 1")
  message(NOTICE "${file}:${number}: error: ${text}\n    ${line}")
  math(EXPR count "${refusals} + 1")
  set(refusals ${count} PARENT_SCOPE)
endfunction()

string(REPLACE ";" ", " declared "${MAY_INCLUDE}")

# The operating system's headers: those POSIX adds to the C library, the
# system's own folders, and the C++ form of the signals (which are the
# system's too, though ISO C names them).
set(os_folders "sys|linux|asm|asm-generic|bits|gnu|net|netinet|arpa|x86_64-linux-gnu")
set(os_names
  aio.h cpio.h csignal dirent.h dlfcn.h endian.h err.h error.h execinfo.h features.h fmtmsg.h
  fnmatch.h ftw.h getopt.h glob.h grp.h iconv.h ifaddrs.h langinfo.h libgen.h link.h malloc.h
  mntent.h monetary.h mqueue.h ndbm.h netdb.h nl_types.h paths.h poll.h pthread.h pty.h pwd.h
  regex.h resolv.h sched.h search.h semaphore.h shadow.h signal.h spawn.h strings.h stropts.h
  syslog.h tar.h termio.h termios.h time.h trace.h ucontext.h ulimit.h unistd.h utime.h utmp.h
  utmpx.h wordexp.h)
foreach(file IN LISTS FILES)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(path "${CMAKE_MATCH_1}")
      set(quoted ON)
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
      set(path "${CMAKE_MATCH_1}")
      set(quoted OFF)
    else()
      refuse(${file} "an include this check cannot read: write \"layer/name.hpp\" or <system header>" "${line}")
      continue()
    endif()

    set(layer "")
    if(path MATCHES "^([A-Za-z0-9_]+)/")
      if(IS_DIRECTORY "${SOURCE_ROOT}/${CMAKE_MATCH_1}")
        set(layer "${CMAKE_MATCH_1}")
      endif()
    endif()
    if(NOT quoted)
      if(layer)
        refuse(${file} "a header of ours in angle brackets: write \"${path}\"" "${line}")
      elseif((path MATCHES "^(${os_folders})/" OR path IN_LIST os_names) AND NOT file IN_LIST OS_HEADERS_IN)
        refuse(${file} "<${path}> is the operating system's: ${LAYER} reaches it through system/ (only system/ and terminal/ include its headers)" "${line}")
      endif()
    elseif(path MATCHES "(^|/)\\.\\.?(/|$)")
      refuse(${file} "a relative include: write it from its layer's folder, \"layer/name.hpp\"" "${line}")
    elseif(NOT path MATCHES "/")
      refuse(${file} "a relative include (looked for beside the including file first): write \"layer/name.hpp\" (a system header is <name>)" "${line}")
    elseif(NOT layer)
      refuse(${file} "\"${path}\" is in no layer's folder: write \"layer/name.hpp\" (a system header is <name>)" "${line}")
    elseif(NOT layer IN_LIST MAY_INCLUDE)
      refuse(${file} "${LAYER} may not include ${layer}/: it may include ${declared}" "${line}")
    endif()
  endforeach()
endforeach()

if(refusals GREATER 0)
  message(FATAL_ERROR "${LAYER}: ${refusals} include(s) refused (layers and what each may include: src/CMakeLists.txt)")
endif()
file(TOUCH ${STAMP})
