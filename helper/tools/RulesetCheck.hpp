#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::helper {

// The packet-filter tool loads a rules file only when it can touch nothing
// but the tool's own table: the file is empty or is exactly one block
// `table inet <table> { … }`, and names no other file (include) and no
// variables (define, $name). Answers the reason for refusing, or nothing.
std::optional<std::string> checkAnchorRuleset(std::string_view text, std::string_view table);

}  // namespace kestrova::helper
