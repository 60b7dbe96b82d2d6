// The programs the tests run speak English unless a test names another language: whatever
// locale the tests were started in, they start in the C locale.
#include <cstdlib>
#include <initializer_list>

namespace zelkor::testing {
namespace {

[[maybe_unused]] const bool kEnglishByDefault = [] {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) ::unsetenv(name);
  return ::setenv("LANG", "C", 1) == 0;
}();

}  // namespace
}  // namespace zelkor::testing
