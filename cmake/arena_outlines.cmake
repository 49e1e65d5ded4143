# Turns the arena outline tables (one JSON file a script, content/game/arenas) into C++ source:
#   cmake -DTABLES=<folder> -DOUT=<file.cpp> -P arena_outlines.cmake
# Numbers are written as the JSON reader gives them back, which parses to the same double.
file(GLOB files ${TABLES}/*.json)
list(SORT files)
set(keys density restitution group linear_damping angular_damping friction sensor awake)
set(body "")
set(names "")
foreach(path IN LISTS files)
  file(READ ${path} json)
  string(JSON script GET "${json}" script)
  set(props "")
  foreach(key IN LISTS keys)
    string(JSON value GET "${json}" properties ${key})
    list(APPEND props ${value})
  endforeach()
  list(JOIN props ", " props)
  string(JSON count LENGTH "${json}" polygons)
  math(EXPR last "${count} - 1")
  set(polygons "")
  foreach(p RANGE ${last})
    string(JSON n LENGTH "${json}" polygons ${p})
    math(EXPR lastPoint "${n} - 1")
    set(points "")
    foreach(i RANGE ${lastPoint})
      string(JSON x GET "${json}" polygons ${p} ${i} 0)
      string(JSON y GET "${json}" polygons ${p} ${i} 1)
      string(APPEND points "{${x}, ${y}}, ")
    endforeach()
    string(APPEND body "constexpr OutlinePoint k${script}_${p}[] = {${points}};\n")
    string(APPEND polygons "{k${script}_${p}, ${n}}, ")
  endforeach()
  string(APPEND body "constexpr OutlinePolygon k${script}_Polygons[] = {${polygons}};\n")
  string(APPEND body "}  // namespace\n")
  string(APPEND body "extern const OutlineTable kOutline_${script};\n")
  string(APPEND body "const OutlineTable kOutline_${script}{\"${script}\", {${props}}, k${script}_Polygons, ${count}};\n")
  string(APPEND body "namespace {\n")
  string(APPEND names "&kOutline_${script}, ")
endforeach()
list(LENGTH files total)
set(text "// Made by the build from content/game/arenas (cmake/arena_outlines.cmake); not to be edited.
#include \"game/arenas/outline.h\"

namespace arenas {
namespace {
${body}}  // namespace
const OutlineTable* const kOutlineTables[] = {${names}};
const int32_t kOutlineTableCount = ${total};
}  // namespace arenas
")
file(WRITE ${OUT}.new "${text}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
