#pragma once
// UTF-8 validity, strictly as RFC 3629 defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
#include <string_view>

namespace nookling::access {

bool is_utf8(std::string_view text);

}  // namespace nookling::access
