# Box2D 2.4.1, the physics engine: the pristine sources fetched by
# tools/setup.sh (Debian's source package), copied into the build tree and
# patched with the engine's changes (patches/box2d-2.4.1/*.patch, applied in
# name order): run-time solver tunables, a polygon setter that reports
# degenerate input, chain edges that collide from both sides, the version,
# massless dynamic bodies that weigh one kilogram, and polygons without
# area that have no mass.
#
# kel_box2d is what the engine links: a release build (NDEBUG), since the
# engine checks every value a game gives before Box2D sees it.
# kel_box2d_checked is the same sources with Box2D's assertions on, as
# objects: a test program that lists them ahead of the engine library runs
# on them instead (the archive's members are then never needed), so that a
# value the engine failed to check stops that test.

set(KEL_BOX2D_PRISTINE "${KEL_THIRD_PARTY}/box2d-2.4.1")
if(NOT EXISTS "${KEL_BOX2D_PRISTINE}/include/box2d/box2d.h")
  message(FATAL_ERROR "Box2D sources missing in ${KEL_BOX2D_PRISTINE}: run tools/setup.sh first")
endif()

set(KEL_BOX2D_SRC "${CMAKE_BINARY_DIR}/box2d-src")
file(GLOB KEL_BOX2D_PATCHES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/patches/box2d-2.4.1/*.patch")
list(SORT KEL_BOX2D_PATCHES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KEL_BOX2D_PATCHES})

# Re-copy and re-patch whenever the patch set changes.
set(_kel_box2d_stamp_text "")
foreach(p ${KEL_BOX2D_PATCHES})
  file(SHA256 "${p}" _h)
  string(APPEND _kel_box2d_stamp_text "${p} ${_h}\n")
endforeach()
set(_kel_box2d_stamp "${KEL_BOX2D_SRC}/.kel-patches")
set(_kel_box2d_old "")
if(EXISTS "${_kel_box2d_stamp}")
  file(READ "${_kel_box2d_stamp}" _kel_box2d_old)
endif()
if(NOT _kel_box2d_old STREQUAL _kel_box2d_stamp_text OR NOT EXISTS "${KEL_BOX2D_SRC}/include/box2d/box2d.h")
  file(REMOVE_RECURSE "${KEL_BOX2D_SRC}")
  file(COPY "${KEL_BOX2D_PRISTINE}/src" "${KEL_BOX2D_PRISTINE}/include" DESTINATION "${KEL_BOX2D_SRC}")
  kel_apply_patches(Box2D "${KEL_BOX2D_SRC}" ${KEL_BOX2D_PATCHES})
  file(WRITE "${_kel_box2d_stamp}" "${_kel_box2d_stamp_text}")
endif()

file(GLOB_RECURSE KEL_BOX2D_SOURCES "${KEL_BOX2D_SRC}/src/*.cpp")
list(FILTER KEL_BOX2D_SOURCES EXCLUDE REGEX "/rope/")
list(SORT KEL_BOX2D_SOURCES)

add_library(kel_box2d STATIC ${KEL_BOX2D_SOURCES})
target_include_directories(kel_box2d SYSTEM PUBLIC "${KEL_BOX2D_SRC}/include")
target_include_directories(kel_box2d PRIVATE "${KEL_BOX2D_SRC}/src")
target_compile_definitions(kel_box2d PRIVATE NDEBUG)
target_compile_options(kel_box2d PRIVATE -w)

add_library(kel_box2d_checked OBJECT ${KEL_BOX2D_SOURCES})
target_include_directories(kel_box2d_checked SYSTEM PUBLIC "${KEL_BOX2D_SRC}/include")
target_include_directories(kel_box2d_checked PRIVATE "${KEL_BOX2D_SRC}/src")
target_compile_options(kel_box2d_checked PRIVATE -UNDEBUG -w)
