# Each folder of src/ is a library of its own, and a layer may include its
# own headers and those of the layers it declares, nothing else. Three
# things hold it to that, all part of the normal build:
#
# - Include roots. A layer's include folder holds one link, <name> ->
#   src/<name>, and a library sees the include folders of the libraries it
#   links. A layer its headers include is linked PUBLIC, and so handed on to
#   whoever includes those headers; one only its sources include is linked
#   PRIVATE and handed on to no one. An include of a layer above, or of one
#   beside that is neither declared nor handed on, finds no file.
# - Every header compiled alone, with what its layer hands on and nothing
#   else (CMake's header-set check): a header no source of its own layer
#   includes is still compiled against its own layer, and a header that
#   includes a layer its layer links only PRIVATE fails.
# - The include check (check_includes.cmake), run over a layer's files
#   before it is compiled: every include of ours is written "layer/name.hpp",
#   never relative, and names the layer itself or one it declares. A layer
#   handed on through another's headers is visible to the compiler but not
#   declared, and the check refuses it. The operating system's headers
#   (POSIX's beyond the C library, and Linux's) are refused too, but in a
#   layer that says OS_HEADERS (the ones that talk to the system) and in the
#   files named by OS_HEADERS_IN.
#
#   corvamel_layer(NAME commands PUBLIC core PRIVATE console files system)
#   corvamel_layer(NAME system OS_HEADERS PUBLIC core)

set(CORVAMEL_CHECK_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)

# Runs the include check over FILES before TARGET is compiled: FILES may
# include the layers named in MAY_INCLUDE; the folders of FOLDER are the
# layers. With OS_HEADERS every file may include the operating system's
# headers; otherwise only those of OS_HEADERS_IN.
function(corvamel_check_includes)
  cmake_parse_arguments(CHECK "OS_HEADERS" "NAME;TARGET;FOLDER" "FILES;MAY_INCLUDE;OS_HEADERS_IN" ${ARGN})
  if(CHECK_OS_HEADERS)
    set(CHECK_OS_HEADERS_IN ${CHECK_FILES})
  endif()
  set(stamp ${CMAKE_BINARY_DIR}/layers/checked/${CHECK_NAME})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/layers/checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -D "LAYER=${CHECK_NAME}" -D "SOURCE_ROOT=${CHECK_FOLDER}"
            -D "MAY_INCLUDE=${CHECK_MAY_INCLUDE}" -D "FILES=${CHECK_FILES}" -D "STAMP=${stamp}"
            -D "OS_HEADERS_IN=${CHECK_OS_HEADERS_IN}"
            -P ${CORVAMEL_CHECK_INCLUDES}
    DEPENDS ${CHECK_FILES} ${CORVAMEL_CHECK_INCLUDES}
    COMMENT "Checking the includes of ${CHECK_NAME}"
    VERBATIM)
  add_custom_target(${CHECK_TARGET}_includes DEPENDS ${stamp})
  add_dependencies(${CHECK_TARGET} ${CHECK_TARGET}_includes)
endfunction()

function(corvamel_layer)
  cmake_parse_arguments(LAYER "OS_HEADERS" "NAME" "PUBLIC;PRIVATE;OS_HEADERS_IN" ${ARGN})
  set(target corvamel_${LAYER_NAME})
  set(folder ${CMAKE_CURRENT_SOURCE_DIR}/${LAYER_NAME})
  set(include_root ${CMAKE_BINARY_DIR}/layers/${LAYER_NAME})
  file(MAKE_DIRECTORY ${include_root})
  file(CREATE_LINK ${folder} ${include_root}/${LAYER_NAME} SYMBOLIC)

  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.hpp)
  # The headers as the layers above reach them, through the link.
  list(TRANSFORM headers REPLACE "^${folder}/" "${include_root}/${LAYER_NAME}/" OUTPUT_VARIABLE reached)

  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${include_root})
    target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${include_root} FILES ${reached})
    foreach(dependency ${LAYER_PUBLIC})
      target_link_libraries(${target} PUBLIC corvamel_${dependency})
    endforeach()
    foreach(dependency ${LAYER_PRIVATE})
      target_link_libraries(${target} PRIVATE corvamel_${dependency})
    endforeach()
  else()
    # Headers alone: whatever they include, they hand on.
    if(LAYER_PRIVATE)
      message(FATAL_ERROR "${LAYER_NAME} has no sources: its dependencies are all PUBLIC")
    endif()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${include_root})
    target_sources(${target} INTERFACE FILE_SET HEADERS BASE_DIRS ${include_root} FILES ${reached})
    foreach(dependency ${LAYER_PUBLIC})
      target_link_libraries(${target} INTERFACE corvamel_${dependency})
    endforeach()
  endif()
  set_target_properties(${target} PROPERTIES VERIFY_INTERFACE_HEADER_SETS ON)
  set_property(GLOBAL APPEND PROPERTY CORVAMEL_LAYERS ${LAYER_NAME})

  set(os_headers)
  if(LAYER_OS_HEADERS)
    set(os_headers OS_HEADERS)
  endif()
  list(TRANSFORM LAYER_OS_HEADERS_IN PREPEND ${folder}/)
  corvamel_check_includes(NAME ${LAYER_NAME} TARGET ${target} ${os_headers}
    FOLDER ${CMAKE_CURRENT_SOURCE_DIR} FILES ${sources} ${headers}
    MAY_INCLUDE ${LAYER_NAME} ${LAYER_PUBLIC} ${LAYER_PRIVATE}
    OS_HEADERS_IN ${LAYER_OS_HEADERS_IN})
endfunction()

# The compile of every layer's headers alone, as part of the whole build
# (call it once every layer is declared). The program itself waits for
# none of it: `make run` builds the program alone.
function(corvamel_verify_layer_headers)
  add_custom_target(corvamel_layer_headers ALL)
  get_property(layers GLOBAL PROPERTY CORVAMEL_LAYERS)
  foreach(layer ${layers})
    add_dependencies(corvamel_layer_headers corvamel_${layer}_verify_interface_header_sets)
  endforeach()
endfunction()
