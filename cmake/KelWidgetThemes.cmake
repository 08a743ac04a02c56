# The widget themes: a build-time tool over cairo draws each theme's image
# sheet (1x and 2x) and writes the theme's Lua module and its frame-data
# module from the same layout. The Lua modules are embedded with the
# engine's own (KEL_WIDGET_THEME_MODULES: pairs of module name and file for
# kel_embed_lua_modules EXTRA); the sheets go beside the player, in the
# folder of the engine's own resources (ZolvinResources), and install with
# it. Nothing drawn is kept in the sources.
pkg_check_modules(KEL_CAIRO REQUIRED IMPORTED_TARGET cairo)
add_executable(kel-widget-themes "${CMAKE_SOURCE_DIR}/resources/themes/WidgetThemes.cpp")
target_compile_options(kel-widget-themes PRIVATE ${KEL_WARNINGS})
target_link_libraries(kel-widget-themes PRIVATE PkgConfig::KEL_CAIRO)

set(KEL_ENGINE_RESOURCES_DIR "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/ZolvinResources")
set(_lua_dir "${CMAKE_BINARY_DIR}/widget-themes")
set(KEL_WIDGET_THEME_MODULES "")
set(_outputs "")
foreach(theme ios7 ios android android_holo_light android_holo_dark)
  foreach(module "widget_theme_${theme}" "widget_theme_${theme}_sheet")
    list(APPEND KEL_WIDGET_THEME_MODULES "${module}" "${_lua_dir}/${module}.lua")
    list(APPEND _outputs "${_lua_dir}/${module}.lua")
  endforeach()
  list(APPEND _outputs "${KEL_ENGINE_RESOURCES_DIR}/widget_theme_${theme}.png"
                       "${KEL_ENGINE_RESOURCES_DIR}/widget_theme_${theme}@2x.png")
endforeach()
add_custom_command(
  OUTPUT ${_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_lua_dir}" "${KEL_ENGINE_RESOURCES_DIR}"
  COMMAND kel-widget-themes "${_lua_dir}" "${KEL_ENGINE_RESOURCES_DIR}"
  DEPENDS kel-widget-themes
  COMMENT "Drawing the widget themes"
  VERBATIM)
set_source_files_properties(${_outputs} PROPERTIES GENERATED TRUE)
add_custom_target(kel_widget_themes DEPENDS ${_outputs})
install(DIRECTORY "${KEL_ENGINE_RESOURCES_DIR}/" DESTINATION bin/ZolvinResources)
