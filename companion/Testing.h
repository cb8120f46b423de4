// Hooks of the companion pages for the tests and benchmarks.
#pragma once

#include <string>

namespace vexilda {

// Points the pages at a site of the test's own; empty restores the built-in one.
void SetCompanionBaseAddressForTesting(std::string address);

} // namespace vexilda
