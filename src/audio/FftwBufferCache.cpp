#include "FftwBufferCache.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <utility>

namespace halcyra
{

namespace
{
    // Every buffer is aligned for the widest vector unit FFTW may use, and carries its
    // size in a header of that alignment in front of it.
    constexpr std::size_t alignment = 64;

    struct Block
    {
        void* start = nullptr;
        std::size_t size = 0;
    };

    thread_local bool threadCacheGone = false;

    /** A thread's freed FFTW buffers, kept for reuse by that thread. A transform frees
        its work buffer before the next one asks, so a few slots are plenty. */
    struct ThreadCache
    {
        ~ThreadCache()
        {
            for (auto& block : blocks)
                std::free (block.start);

            // FFTW may still free buffers on this thread while the process ends.
            threadCacheGone = true;
        }

        std::array<Block, 8> blocks {};
        std::size_t nextSlot = 0;
        long heapAllocations = 0;
    };

    thread_local ThreadCache threadCache;

    std::size_t& sizeHeaderOf (void* start) noexcept
    {
        return *static_cast<std::size_t*> (start);
    }

    void* userPart (void* start) noexcept
    {
        return static_cast<char*> (start) + alignment;
    }

    void* allocate (std::size_t n)
    {
        if (! threadCacheGone)
        {
            for (auto& block : threadCache.blocks)
            {
                if (block.start != nullptr && block.size == n)
                    return userPart (std::exchange (block, {}).start);
            }

            ++threadCache.heapAllocations;
        }

        auto* start = std::aligned_alloc (alignment, (n + 2 * alignment - 1) / alignment * alignment);

        if (start == nullptr)
            return nullptr;

        sizeHeaderOf (start) = n;
        return userPart (start);
    }

    void release (void* p)
    {
        if (p == nullptr)
            return;

        auto* start = static_cast<char*> (p) - alignment;

        if (threadCacheGone)
        {
            std::free (start);
            return;
        }

        // The freshest buffer is the one a transform will ask for again: with every slot
        // taken, the oldest goes back to the heap to make room for it.
        auto& slot = threadCache.blocks[threadCache.nextSlot];
        threadCache.nextSlot = (threadCache.nextSlot + 1) % threadCache.blocks.size();
        std::free (slot.start);
        slot = { start, sizeHeaderOf (start) };
    }
}

long fftwHeapAllocationsOnThisThread() noexcept
{
    return threadCacheGone ? 0 : threadCache.heapAllocations;
}

} // namespace halcyra

// These two replace FFTW's own (its kalloc.o, which the static library then no longer
// pulls in): every FFTW allocation, for planning or inside a transform, comes here.
extern "C" __attribute__ ((visibility ("hidden"))) void* fftwf_kernel_malloc (std::size_t n)
{
    return halcyra::allocate (n);
}

extern "C" __attribute__ ((visibility ("hidden"))) void fftwf_kernel_free (void* p)
{
    halcyra::release (p);
}
