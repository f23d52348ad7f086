#pragma once

#include <string>

namespace caldoria::test {

// The Excel that a conversion run by this test process ends (CALDORIA_PROCESSO_EXCEL, set before any
// test starts and inherited by the programs the test runs): a name of this process's own, so that no
// test ends a real EXCEL.EXE or another test's copies, and none counts on a process it did not start.
const std::string& ExcelDoTeste();

}  // namespace caldoria::test
