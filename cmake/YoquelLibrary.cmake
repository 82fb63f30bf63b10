# One CMake library per source folder. A library's headers are reachable only through a per-target
# include tree, so code can include another folder's headers only when its target links that folder:
# the dependency rule is a build error, not a review note.
#
#   yoquel_add_library(<target> DIR <folder under src> [RECURSE] [GUI] DEPS <targets...> [LIBS <other libs...>])

# Which library may not link which: Platform knows nothing of the client; the catalogue, service and
# download layers never see the view kit or media.
set(YOQUEL_FORBIDDEN_yoquel_platform_core yoquel_platform_net yoquel_platform_ui yoquel_platform_media
    yoquel_platform_services yoquel_model yoquel_service yoquel_download)
set(YOQUEL_FORBIDDEN_yoquel_platform_net yoquel_platform_ui yoquel_platform_media yoquel_model yoquel_service
    yoquel_download)
set(YOQUEL_FORBIDDEN_yoquel_platform_services yoquel_platform_ui yoquel_platform_media yoquel_model
    yoquel_service yoquel_download)
set(YOQUEL_FORBIDDEN_yoquel_model yoquel_platform_ui yoquel_platform_media yoquel_service yoquel_download)
set(YOQUEL_FORBIDDEN_yoquel_service yoquel_platform_ui yoquel_platform_media yoquel_download)
set(YOQUEL_FORBIDDEN_yoquel_download yoquel_platform_ui yoquel_platform_media)
set(YOQUEL_FORBIDDEN_yoquel_platform_engine2d yoquel_model yoquel_service yoquel_download yoquel_ui_widgets
    yoquel_ui_lottery yoquel_game yoquel_app)

function(yoquel_add_library target)
  cmake_parse_arguments(ARG "RECURSE;GUI" "DIR" "DEPS;LIBS" ${ARGN})
  set(src_dir ${CMAKE_SOURCE_DIR}/src/${ARG_DIR})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${src_dir}/*.cpp ${src_dir}/*.h)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${src_dir}/*.cpp ${src_dir}/*.h)
  endif()
  foreach(dep IN LISTS ARG_DEPS)
    if(dep IN_LIST YOQUEL_FORBIDDEN_${target})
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
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/QtGuiPch.h)
  else()
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/QtCorePch.h)
  endif()
endfunction()
