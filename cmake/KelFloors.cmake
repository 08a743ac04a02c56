# The floors of the engine: one CMake target per floor, each naming the
# floors it stands on. See the note at the top of the root CMakeLists.txt.
#
# kel_floor(<target> FLOOR <n> [DIRS <dir>...] [FILES <file>...]
#           [ON <floor targets>...] [LINKS <other libraries>...] [STATIC])
#
# Builds the .cpp files of DIRS (not their subfolders) and FILES as an
# object library (STATIC: a static library; headers only: an interface
# library). ON names the floors below it that it uses; every one must stand
# on a lower floor, or configuring stops. The .h and .cpp files of DIRS and
# FILES are the floor's own: the floor check reads their #include lines.

set(KEL_FLOOR_INCLUDE_DIRS
  "${CMAKE_SOURCE_DIR}/libkel"
  "${CMAKE_SOURCE_DIR}"
  "${CMAKE_SOURCE_DIR}/include")

function(kel_floor target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "STATIC" "FLOOR" "DIRS;FILES;ON;LINKS")
  set(files "")
  foreach(dir IN LISTS arg_DIRS)
    file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c" "${dir}/*.h")
    list(APPEND files ${found})
  endforeach()
  list(APPEND files ${arg_FILES})
  list(SORT files)
  set(sources ${files})
  list(FILTER sources INCLUDE REGEX "\\.(cpp|c)$")

  foreach(below IN LISTS arg_ON)
    get_property(below_floor GLOBAL PROPERTY KEL_FLOOR_${below})
    if(below_floor STREQUAL "")
      message(FATAL_ERROR "${target} stands on ${below}, which is no floor (define it first)")
    endif()
    if(NOT below_floor LESS arg_FLOOR)
      message(FATAL_ERROR "${target} (floor ${arg_FLOOR}) stands on ${below} (floor ${below_floor}): a floor uses only lower floors")
    endif()
  endforeach()

  if(NOT sources)
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  elseif(arg_STATIC)
    add_library(${target} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${target} OBJECT ${sources})
    set(scope PUBLIC)
  endif()
  if(sources)
    target_compile_options(${target} PRIVATE ${KEL_WARNINGS})
  endif()
  target_include_directories(${target} ${scope} ${KEL_FLOOR_INCLUDE_DIRS})
  target_link_libraries(${target} ${scope} ${arg_ON} ${arg_LINKS})

  set_property(GLOBAL PROPERTY KEL_FLOOR_${target} ${arg_FLOOR})
  set_property(GLOBAL PROPERTY KEL_FLOOR_${target}_ON ${arg_ON})
  set_property(GLOBAL PROPERTY KEL_FLOOR_${target}_FILES ${files})
  set_property(GLOBAL APPEND PROPERTY KEL_FLOORS ${target})
endfunction()

# kel_floor_seam(<file> <floor target> <why>): an #include from file into a
# higher floor that the check lets pass, until the code no longer needs it.
# The list only ever shrinks: a new file above its floor fails the check.
function(kel_floor_seam file target why)
  set_property(GLOBAL APPEND PROPERTY KEL_FLOOR_SEAMS "${CMAKE_SOURCE_DIR}/${file}|${target}")
endfunction()

# Writes what every floor may include and adds the check: a build step that
# reruns whenever a floor's file changes (the build fails on an include that
# reaches up), and the CTest test FloorsCheck.
function(kel_floor_check)
  get_property(floors GLOBAL PROPERTY KEL_FLOORS)
  get_property(seams GLOBAL PROPERTY KEL_FLOOR_SEAMS)
  set(manifest "set(KEL_FLOORS ${floors})\nset(KEL_FLOOR_SEAMS \"${seams}\")\n")
  set(all_files "")
  foreach(t IN LISTS floors)
    # What t may include: its own files and those of the floors below it
    # that it stands on, directly or through them.
    set(allowed ${t})
    set(todo ${t})
    while(todo)
      list(POP_FRONT todo current)
      get_property(on GLOBAL PROPERTY KEL_FLOOR_${current}_ON)
      foreach(b IN LISTS on)
        if(NOT b IN_LIST allowed)
          list(APPEND allowed ${b})
          list(APPEND todo ${b})
        endif()
      endforeach()
    endwhile()
    get_property(files GLOBAL PROPERTY KEL_FLOOR_${t}_FILES)
    get_property(floor GLOBAL PROPERTY KEL_FLOOR_${t})
    string(APPEND manifest "set(KEL_FLOOR_${t} ${floor})\nset(KEL_FLOOR_${t}_ALLOWED ${allowed})\nset(KEL_FLOOR_${t}_FILES \"${files}\")\n")
    list(APPEND all_files ${files})
  endforeach()
  string(APPEND manifest "set(KEL_FLOOR_SEARCH \"${KEL_FLOOR_INCLUDE_DIRS}\")\n")
  set(manifest_file "${CMAKE_BINARY_DIR}/floors-manifest.cmake")
  file(GENERATE OUTPUT "${manifest_file}" CONTENT "${manifest}")

  set(stamp "${CMAKE_BINARY_DIR}/floors-check.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest_file} -P "${CMAKE_SOURCE_DIR}/cmake/KelFloorsCheck.cmake"
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${all_files} "${manifest_file}" "${CMAKE_SOURCE_DIR}/cmake/KelFloorsCheck.cmake"
    COMMENT "Checking that every floor includes only the floors below it"
    VERBATIM)
  add_custom_target(kel_floors_check ALL DEPENDS "${stamp}")
  add_test(NAME FloorsCheck
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest_file} -P "${CMAKE_SOURCE_DIR}/cmake/KelFloorsCheck.cmake")
  set_tests_properties(FloorsCheck PROPERTIES LABELS "Build")
endfunction()
