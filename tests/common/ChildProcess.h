#pragma once

#include <functional>

namespace vbtest
{
struct ChildOutcome
{
    bool exited = false;
    int code = -1;          // the child's exit code
    int signal = 0;         // or the signal that ended it
    double growthMb = 0.0;  // how far the child's peak resident memory grew while it ran
};

// Runs body in a forked child whose address space is limited to 2 GB (or 1 GB beyond what the test
// program maps already, when that is more) and which an alarm ends after 20 seconds; body's result
// is the child's exit code.
ChildOutcome runInChild (const std::function<int()>& body);

// For body of runInChild: the test runs as root, whom no permission denies, so a check of what a
// user may not read runs as "nobody". False when the child could not give up root.
bool becomeUnprivileged();
} // namespace vbtest
