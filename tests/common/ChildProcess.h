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
// is the child's exit code. Fork only where the test program's other threads are idle: a lock one
// holds at the fork stays held for good in the child.
ChildOutcome runInChild (const std::function<int()>& body);

// For body of runInChild: the test runs as root, whom no permission denies, so a check of what a
// user may not read runs as "nobody". False when the child could not give up root.
bool becomeUnprivileged();

// For a check of what a user may not read that cannot run in a forked child (a panel with its
// workers needs the test program's message loop): while it lives, root's power to read past any
// file's permissions is put aside on this thread, and so on the threads it starts meanwhile (a
// thread is made with its maker's capabilities), so that a file root owns with mode 0 is refused as
// it is to any owner. Nothing changes for another user, whom the permissions hold anyway.
class PermissionsHoldRoot
{
public:
    PermissionsHoldRoot();
    ~PermissionsHoldRoot();
    // False when root's override could not be put aside.
    bool holding() const noexcept { return held; }

private:
    bool held = false, changed = false;
};
} // namespace vbtest
