# kel_apply_patches(<what> <folder> <patch>...): applies the engine's changes
# to a copy of a dependency's sources (patch -p1 in folder), in the order
# given; configuring stops at a patch that does not apply, naming it.
function(kel_apply_patches what folder)
  foreach(p IN LISTS ARGN)
    execute_process(COMMAND patch -p1 --forward --quiet -i "${p}"
                    WORKING_DIRECTORY "${folder}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${what} patch ${p} does not apply")
    endif()
  endforeach()
endfunction()
