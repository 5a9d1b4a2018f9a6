#pragma once

// Counts the heap allocations (operator new) that the calling thread makes while a scope is open.
// The test program replaces the global operator new for this; other threads are not counted.
namespace vbtest
{
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    long count() const;

private:
    bool wasCounting;
    long start;
};
} // namespace vbtest
