#pragma once

#include <string>

namespace caldoria::test {

// A kept copy's text, as gunzip gives it (a plain file as it is).
std::string TextoDaCopia(const std::string& copia);

}  // namespace caldoria::test
