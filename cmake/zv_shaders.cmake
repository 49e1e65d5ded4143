# zv_embed_shaders(<target> <header>): turns every file under content/shaders/ into a string constant
# in a generated header, so the runner carries its own shaders without reading them at run time.
# builtin_colour.vert becomes kGlsl_builtin_colour_vert. Editing a shader re-runs the configure step.
function(zv_embed_shaders target header)
  file(GLOB shaders CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/shaders/*.vert
       ${PROJECT_SOURCE_DIR}/content/shaders/*.frag)
  list(SORT shaders)
  set(out "// Generated from content/shaders/ at configure time: edit the shader files, not this.\n#pragma once\n")
  foreach(path IN LISTS shaders)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    get_filename_component(name ${path} NAME)
    string(MAKE_C_IDENTIFIER "${name}" id)
    file(READ ${path} text)
    string(FIND "${text}" ")zvglsl\"" clash)
    if(NOT clash EQUAL -1)
      message(FATAL_ERROR "${path} contains the string delimiter )zvglsl\"")
    endif()
    string(APPEND out "\ninline constexpr char kGlsl_${id}[] = R\"zvglsl(${text})zvglsl\";\n")
  endforeach()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  file(WRITE ${dir}/${header}.tmp "${out}")
  # Copy only on change so an unrelated re-configure does not rebuild the graphics library.
  file(COPY_FILE ${dir}/${header}.tmp ${dir}/${header} ONLY_IF_DIFFERENT)
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
