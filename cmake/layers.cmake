# Each folder of src/ is a library of its own, and a library sees the
# headers of the libraries it links and of nothing else: its include folder
# holds one link, <name> -> src/<name>, and reaches the libraries that link
# it through their PUBLIC dependency. An include of a layer above, or of a
# layer beside that is not declared, finds no file and fails the build.
#
#   corvamel_layer(NAME console DEPENDS core)
function(corvamel_layer)
  cmake_parse_arguments(LAYER "" "NAME" "DEPENDS" ${ARGN})
  set(target corvamel_${LAYER_NAME})
  set(folder ${CMAKE_CURRENT_SOURCE_DIR}/${LAYER_NAME})
  set(include_root ${CMAKE_BINARY_DIR}/layers/${LAYER_NAME})
  file(MAKE_DIRECTORY ${include_root})
  file(CREATE_LINK ${folder} ${include_root}/${LAYER_NAME} SYMBOLIC)

  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${include_root})
    foreach(dependency ${LAYER_DEPENDS})
      target_link_libraries(${target} PUBLIC corvamel_${dependency})
    endforeach()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${include_root})
    foreach(dependency ${LAYER_DEPENDS})
      target_link_libraries(${target} INTERFACE corvamel_${dependency})
    endforeach()
  endif()
endfunction()
