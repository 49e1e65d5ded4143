#include "textlib/fontkit/fontkit.h"

namespace zv::textlib {

RValue* Fontkit_BindFile(const char* initialiser, CInstance* self, CInstance* other, RValue* result,
                         std::initializer_list<GlobalBinding> bindings) {
    Script script(initialiser, self, other);
    Line(1);
    BindGlobals(bindings);
    return Return(result, Value());
}

}  // namespace zv::textlib
