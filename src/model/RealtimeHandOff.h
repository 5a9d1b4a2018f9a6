#pragma once

#include <juce_core/juce_core.h>
#include <array>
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
