// The allocation counter of the model tests, linked into this program too.
#include "model/AllocationCounter.cpp"
