// The voice tests name and print their cases with the shared helpers; a test
// file brings PrintTo into the namespace of its cases with
// `using halvera::voice::test::PrintTo;` so that GoogleTest finds it.
#pragma once

#include "tests/support/named_cases.h"

namespace halvera::voice::test {

using halvera::test::CaseName;
using halvera::test::PrintTo;

}  // namespace halvera::voice::test
