# Unity builds in batches that never mix folders: a batch holds up to
# VELMORANT_UNITY_BATCH_SIZE sources of one folder, so a change recompiles a few neighbours
# only and a folder's file-local names meet only their own folder's.
set(VELMORANT_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

# Assigns each C++ source of TARGET (not marked SKIP_UNITY_BUILD_INCLUSION) to a batch of its
# folder and turns the target's unity build on, when VELMORANT_UNITY is set.
function(velmorant_unity_batches target)
  if(NOT VELMORANT_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  list(SORT sources)
  foreach(source ${sources})
    if(NOT source MATCHES "\\.(cpp|cc)$")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    get_source_file_property(skip ${path} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    get_filename_component(dir ${path} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${dir}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR batch "${count_${key}} / ${VELMORANT_UNITY_BATCH_SIZE}")
    math(EXPR count_${key} "${count_${key}} + 1")
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    string(MAKE_C_IDENTIFIER "${rel}" group)
    set_source_files_properties(${path} DIRECTORY ${source_dir} TARGET_DIRECTORY ${target}
                                PROPERTIES UNITY_GROUP "${group}_${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A batch includes its sources, so gcc takes a file-local type used by a test fixture's
  # subclass for one from a header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
