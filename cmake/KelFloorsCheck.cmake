# cmake -DMANIFEST=<floors-manifest.cmake> -P KelFloorsCheck.cmake
#
# Reads every #include "..." of every floor's files, finds the file it names
# (beside the includer first, then along the engine's include folders) and
# fails when that file belongs to a floor the includer does not stand on,
# unless the pair is a declared seam. Includes of files that belong to no
# floor (system and third-party headers) are not the check's business.
cmake_minimum_required(VERSION 3.20)
include("${MANIFEST}")

set(owner_of "")
foreach(t IN LISTS KEL_FLOORS)
  foreach(f IN LISTS KEL_FLOOR_${t}_FILES)
    string(MAKE_C_IDENTIFIER "${f}" key)
    set(OWNER_${key} ${t})
  endforeach()
endforeach()

set(problems "")
set(used_seams "")
foreach(t IN LISTS KEL_FLOORS)
  foreach(f IN LISTS KEL_FLOOR_${t}_FILES)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    get_filename_component(here "${f}" DIRECTORY)
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        continue()
      endif()
      set(name "${CMAKE_MATCH_1}")
      set(found "")
      foreach(base IN ITEMS "${here}" ${KEL_FLOOR_SEARCH})
        get_filename_component(candidate "${base}/${name}" ABSOLUTE)
        if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
          set(found "${candidate}")
          break()
        endif()
      endforeach()
      if(found STREQUAL "")
        continue()
      endif()
      string(MAKE_C_IDENTIFIER "${found}" key)
      set(owner "${OWNER_${key}}")
      if(owner STREQUAL "" OR owner IN_LIST KEL_FLOOR_${t}_ALLOWED)
        continue()
      endif()
      if("${f}|${owner}" IN_LIST KEL_FLOOR_SEAMS)
        list(APPEND used_seams "${f}|${owner}")
        continue()
      endif()
      string(APPEND problems "  ${f} (${t}, floor ${KEL_FLOOR_${t}}) includes \"${name}\" of ${owner} (floor ${KEL_FLOOR_${owner}})\n")
    endforeach()
  endforeach()
endforeach()

# A seam that no include uses any more is struck from the list, so that the
# list says what is still to mend.
set(stale "")
foreach(seam IN LISTS KEL_FLOOR_SEAMS)
  if(NOT seam IN_LIST used_seams)
    string(APPEND stale "  ${seam}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "A floor includes a floor it does not stand on:\n${problems}"
    "A floor may include only itself and the floors named by ON in its kel_floor() call, and their own.")
endif()
if(stale)
  message(FATAL_ERROR "These seams are mended: strike them from the root CMakeLists.txt:\n${stale}")
endif()
list(LENGTH KEL_FLOORS count)
message(STATUS "Floors check: ${count} floors, each includes only what it stands on")
