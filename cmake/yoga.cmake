# Yoga, the flex-panel layout library, is not packaged: scripts/setup.sh keeps the C++ sources of a
# pinned npm package in a cache folder outside the source tree, and they are built here as a static
# library.
if(TARGET zv_yoga)
  return()
endif()
set(ZV_YOGA_PACKAGE_VERSION 0.88.2)
if(DEFINED ENV{ZV_YOGA_DIR})
  set(ZV_YOGA_DIR_DEFAULT $ENV{ZV_YOGA_DIR})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(ZV_YOGA_DIR_DEFAULT $ENV{XDG_CACHE_HOME}/zorvant/yoga-${ZV_YOGA_PACKAGE_VERSION})
else()
  set(ZV_YOGA_DIR_DEFAULT $ENV{HOME}/.cache/zorvant/yoga-${ZV_YOGA_PACKAGE_VERSION})
endif()
set(ZV_YOGA_DIR ${ZV_YOGA_DIR_DEFAULT} CACHE PATH "Folder holding the Yoga sources (yoga/Yoga.h)")
if(NOT EXISTS ${ZV_YOGA_DIR}/yoga/Yoga.h)
  message(FATAL_ERROR "Yoga sources not found in ${ZV_YOGA_DIR}: run scripts/setup.sh")
endif()
file(GLOB_RECURSE zv_yoga_srcs CONFIGURE_DEPENDS ${ZV_YOGA_DIR}/yoga/*.cpp)
add_library(zv_yoga STATIC ${zv_yoga_srcs})
target_include_directories(zv_yoga SYSTEM PUBLIC ${ZV_YOGA_DIR})
set_target_properties(zv_yoga PROPERTIES CXX_STANDARD 20 POSITION_INDEPENDENT_CODE ON)
# Not our code: its warnings are not ours to fix.
target_compile_options(zv_yoga PRIVATE -w)
