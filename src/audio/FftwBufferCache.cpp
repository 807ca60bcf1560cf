// FFTW's allocator, replaced.
//
// For some sizes FFTW's transforms take a work buffer from the heap on every call, which
// would put malloc and free on the audio thread for every block. These two functions take
// the place of FFTW's own (its kalloc.o, which the static library then no longer pulls
// in): every FFTW allocation, for planning or inside a transform, comes here. Buffers
// that FFTW frees are kept per thread and handed back when the same thread asks for the
// same size again, so once a thread has seen its sizes, FFTW takes nothing more from the
// heap on it.
//
// The per-thread caches hang off a pthread key rather than a thread_local with a
// destructor: the latter would keep the plug-in's module mapped after a host unloads it
// for as long as any thread that ran a transform lives.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

#include <pthread.h>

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

    /** A thread's freed FFTW buffers. A transform frees its work buffer before the next
        one asks, so a few slots are plenty. */
    struct ThreadCache
    {
        std::array<Block, 8> blocks {};
        std::size_t nextSlot = 0;
    };

    void destroyThreadCache (void* cache)
    {
        auto* threadCache = static_cast<ThreadCache*> (cache);

        for (auto& block : threadCache->blocks)
            std::free (block.start);

        delete threadCache;
    }

    /** The key of the caches, for as long as the module is loaded. Once it is gone,
        FFTW's buffers come from and go to the heap directly. */
    struct CacheKey
    {
        CacheKey()   { ready = pthread_key_create (&key, destroyThreadCache) == 0; }
        ~CacheKey()  { if (ready.exchange (false)) pthread_key_delete (key); }

        pthread_key_t key {};
        std::atomic<bool> ready { false };
    };

    CacheKey cacheKey;

    ThreadCache* cacheOfThisThread()
    {
        if (! cacheKey.ready)
            return nullptr;

        auto* cache = static_cast<ThreadCache*> (pthread_getspecific (cacheKey.key));

        if (cache == nullptr)
        {
            cache = new (std::nothrow) ThreadCache();

            if (cache != nullptr && pthread_setspecific (cacheKey.key, cache) != 0)
            {
                delete cache;
                cache = nullptr;
            }
        }

        return cache;
    }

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
        if (auto* cache = cacheOfThisThread())
            for (auto& block : cache->blocks)
                if (block.start != nullptr && block.size == n)
                    return userPart (std::exchange (block, {}).start);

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
        auto* cache = cacheOfThisThread();

        if (cache == nullptr)
        {
            std::free (start);
            return;
        }

        // The freshest buffer is the one a transform will ask for again: with every slot
        // taken, the oldest goes back to the heap to make room for it.
        auto& slot = cache->blocks[cache->nextSlot];
        cache->nextSlot = (cache->nextSlot + 1) % cache->blocks.size();
        std::free (slot.start);
        slot = { start, sizeHeaderOf (start) };
    }
}

} // namespace halcyra

extern "C" __attribute__ ((visibility ("hidden"))) void* fftwf_kernel_malloc (std::size_t n)
{
    return halcyra::allocate (n);
}

extern "C" __attribute__ ((visibility ("hidden"))) void fftwf_kernel_free (void* p)
{
    halcyra::release (p);
}
