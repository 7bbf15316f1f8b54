// The command-line parser's classes, only declared: headers that name them leave the parser out,
// because every file that includes the parser compiles its option checks again (seconds each).
#pragma once

namespace CLI {
class App;
class Validator;
}  // namespace CLI
