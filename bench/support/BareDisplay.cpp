// Benchmarks that put windows on a bare virtual display (no window manager) meet X errors that
// Xlib's default handler would end the program on; the tests' handler ignores them.
namespace vbtest
{
void tolerateBareXServer(); // tests/common/BareXServer.cpp
} // namespace vbtest

namespace
{
// Set before main, so it is in place before the first window opens the display.
const bool bareDisplayTolerated = [] { vbtest::tolerateBareXServer(); return true; }();
} // namespace
