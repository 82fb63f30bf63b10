# One CMake library per source folder. A library's headers are reachable only through a per-target
# include tree, so code can include another folder's headers only when its target links that folder:
# the dependency rule is a build error, not a review note.
#
#   yoquel_add_library(<target> DIR <folder under src> [RECURSE] [GUI] DEPS <targets...> [LIBS <other libs...>])

# What each library may link, directly or through another: an allow-list per library. yoquel_allow adds
# the allow-lists of the libraries it names, so every list is closed: whatever a permitted library may
# reach is permitted too, and a library cannot reach a forbidden layer through another. Platform knows
# nothing of the client; the catalogue, service and download layers never see the view kit or media; the
# lottery's core and the game stand below every screen; a screen library reaches another only where listed
# here (screens open each other through routes).
macro(yoquel_allow target)
  set(_yoquel_allowed ${ARGN})
  foreach(_yoquel_dep ${ARGN})
    list(APPEND _yoquel_allowed ${YOQUEL_ALLOWED_${_yoquel_dep}})
  endforeach()
  list(REMOVE_DUPLICATES _yoquel_allowed)
  set(YOQUEL_ALLOWED_${target} ${_yoquel_allowed})
endmacro()

yoquel_allow(yoquel_platform_core yoquel_build_config)
yoquel_allow(yoquel_platform_net yoquel_platform_core)
yoquel_allow(yoquel_platform_services yoquel_platform_net)
yoquel_allow(yoquel_platform_ui yoquel_platform_net)
yoquel_allow(yoquel_platform_media yoquel_platform_ui)
yoquel_allow(yoquel_platform_engine2d yoquel_platform_ui)
yoquel_allow(yoquel_platform_services_ui yoquel_platform_ui yoquel_platform_services)
yoquel_allow(yoquel_model yoquel_platform_core)
yoquel_allow(yoquel_service yoquel_model yoquel_platform_services)
yoquel_allow(yoquel_download yoquel_service)
yoquel_allow(yoquel_ui_widgets yoquel_platform_ui yoquel_service)
yoquel_allow(yoquel_lottery yoquel_service)
yoquel_allow(yoquel_game yoquel_lottery yoquel_platform_engine2d)
yoquel_allow(yoquel_ui_lottery_screens yoquel_game yoquel_ui_widgets yoquel_platform_media)
yoquel_allow(yoquel_ui_activity yoquel_ui_widgets)
yoquel_allow(yoquel_ui_settings yoquel_ui_activity yoquel_platform_services_ui)
yoquel_allow(yoquel_ui_management yoquel_ui_widgets yoquel_download)
yoquel_allow(yoquel_ui_news yoquel_ui_widgets yoquel_platform_media yoquel_platform_services_ui)
yoquel_allow(yoquel_ui_detail yoquel_ui_widgets yoquel_download yoquel_platform_media yoquel_platform_services_ui)
yoquel_allow(yoquel_ui_list yoquel_ui_widgets yoquel_download)
yoquel_allow(yoquel_ui_home yoquel_ui_list yoquel_ui_settings yoquel_lottery)
yoquel_allow(yoquel_ui_search yoquel_ui_list yoquel_platform_media yoquel_platform_services_ui)
yoquel_allow(yoquel_ui_category yoquel_ui_list)
yoquel_allow(yoquel_app yoquel_ui_home yoquel_ui_search yoquel_ui_category yoquel_ui_detail yoquel_ui_news
             yoquel_ui_management yoquel_ui_lottery_screens)

function(yoquel_add_library target)
  cmake_parse_arguments(ARG "RECURSE;GUI" "DIR" "DEPS;LIBS" ${ARGN})
  set(src_dir ${CMAKE_SOURCE_DIR}/src/${ARG_DIR})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${src_dir}/*.cpp ${src_dir}/*.h)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${src_dir}/*.cpp ${src_dir}/*.h)
  endif()
  if(NOT DEFINED YOQUEL_ALLOWED_${target})
    message(FATAL_ERROR "${target} has no allow-list in cmake/YoquelLibrary.cmake")
  endif()
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^yoquel_" AND NOT dep IN_LIST YOQUEL_ALLOWED_${target})
      message(FATAL_ERROR "${target} may not depend on ${dep}")
    endif()
  endforeach()

  add_library(${target} STATIC ${sources})
  set(stage ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${stage}/${ARG_DIR} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${stage}/${ARG_DIR})
    file(CREATE_LINK ${src_dir} ${stage}/${ARG_DIR} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${stage})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_LIBS})
  if(ARG_GUI)
    yoquel_use_pch(${target} GUI)
  else()
    yoquel_use_pch(${target})
  endif()
endfunction()
