#pragma once

namespace halcyra
{

/** FFTW's own allocator is replaced (FftwBufferCache.cpp): its transforms take a work
    buffer from the heap on every call for some sizes, which would put malloc and free on
    the audio thread for every block. Buffers that FFTW frees are kept per thread and
    handed back when the same thread asks for the same size again, so once each thread
    has seen its sizes, FFTW allocates nothing more.

    How many times FFTW has had to go to the heap on the calling thread. */
long fftwHeapAllocationsOnThisThread() noexcept;

} // namespace halcyra
