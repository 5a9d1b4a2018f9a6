#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <atomic>
#include <type_traits>

// A fixed-capacity hand-off of small plain records from one producer thread to one consumer thread
// (typically the audio thread posting to the message thread, which drains it from a timer). Pushing
// and draining take no lock and allocate nothing; a push into a full hand-off is refused.
template <typename Item, int capacity>
class RealtimeHandOff
{
    static_assert (std::is_trivially_copyable_v<Item>, "items are copied as plain bytes");

public:
    // Producer side: false, dropping the item, when the hand-off is full.
    bool push (const Item& item) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 + size2 == 0)
            return false;
        items[(size_t) (size1 > 0 ? start1 : start2)] = item;
        fifo.finishedWrite (1);
        return true;
    }

    // Consumer side: hands every waiting item, oldest first, to the function; returns how many.
    template <typename Function>
    int drain (Function&& function)
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);
        for (int i = 0; i < size1; ++i)
            function (items[(size_t) (start1 + i)]);
        for (int i = 0; i < size2; ++i)
            function (items[(size_t) (start2 + i)]);
        fifo.finishedRead (size1 + size2);
        return size1 + size2;
    }

    int getNumReady() const noexcept { return fifo.getNumReady(); }

private:
    juce::AbstractFifo fifo { capacity };
    std::array<Item, (size_t) capacity> items {};
};

// The latest of a state that one producer thread keeps replacing, for one consumer thread (the
// message thread handing a whole state to the audio thread). Unlike a queue it never fills up: a
// state published while the consumer takes nothing replaces the one before, so the consumer always
// finds the producer's last word. Three slots (one the producer fills, one waiting, one the consumer
// reads) swapped through one atomic index: no lock, no allocation, and a slot is never written
// while the other side uses it.
template <typename State>
class RealtimeLatest
{
public:
    // Producer side: the slot to fill; it holds whatever an earlier state left there.
    State& writeSlot() noexcept { return slots[(size_t) back]; }
    // Producer side: makes the filled slot the latest state.
    void publish() noexcept { back = waiting.exchange (back | freshBit, std::memory_order_acq_rel) & indexMask; }

    // Consumer side: the latest state when one was published since the last call, else null. It
    // stays valid, and unchanged, until the next call.
    const State* takeLatest() noexcept
    {
        if ((waiting.load (std::memory_order_acquire) & freshBit) == 0)
            return nullptr;
        front = waiting.exchange (front, std::memory_order_acq_rel) & indexMask;
        return &slots[(size_t) front];
    }

private:
    static constexpr int indexMask = 3, freshBit = 4;
    std::array<State, 3> slots {};
    std::atomic<int> waiting { 1 };
    int back = 0;  // producer's
    int front = 2; // consumer's
};
