#pragma once

#include <cstdlib>

namespace caldoria::test {

// Whether the tests run under CI: CI set and not empty, as CI's runner and .ci/run set it. There a test
// that would skip for want of what CI must have (the server, the corpus) fails instead.
inline bool SobCi() {
  const char* ci = std::getenv("CI");
  return ci && *ci;
}

}  // namespace caldoria::test
