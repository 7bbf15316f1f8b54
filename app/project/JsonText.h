// A strict reader of JSON text: what the common parsers let pass silently is an error here.
#pragma once
#include <string>
#include <nlohmann/json.hpp>

namespace hostapp {

// Objects and arrays nested deeper than this are refused before they can exhaust the stack.
constexpr int JSON_MAX_DEPTH = 256;

// Parses text as one JSON value. Refuses, with a ProjectError naming file, the key path, the
// line and column and what was expected: a key given twice in one object (both lines named), a
// number too large for a double (1e309), nesting beyond JSON_MAX_DEPTH, invalid UTF-8, control
// characters in strings, lone surrogates, and anything after the value.
nlohmann::json ParseJsonText(const std::string& text, const std::string& file);

}  // namespace hostapp
