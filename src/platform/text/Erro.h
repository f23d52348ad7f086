#pragma once

#include <stdexcept>
#include <string>

namespace caldoria {

// Every failure the operator may see travels as an Erro. Its message is Windows-1252 text,
// like every other text inside the tool; it is turned into UTF-8 only where it leaves for a terminal.
class Erro : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace caldoria
