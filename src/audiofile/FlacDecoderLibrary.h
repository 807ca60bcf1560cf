#pragma once

#include "FileBytes.h"
#include "FlacDecoder.h"

#include <FLAC/stream_decoder.h>

namespace halcyra
{

/** libFLAC's decoder on a stream, and the callbacks it reaches the stream and the
    FlacDecoder that takes its frames by: what the decoder's reading (FlacDecoder.cpp)
    and its measuring of the stream and probing for moves (FlacDecoderMeasuring.cpp)
    both drive. */
struct FlacDecoder::Library
{
    Library (FlacDecoder& owner, juce::InputStream& stream)
        : decoder (FLAC__stream_decoder_new()), flac (owner), source (stream)
    {
    }

    ~Library()
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    bool start()
    {
        return decoder != nullptr
            && FLAC__stream_decoder_init_stream (decoder, readBytes, seekBytes, tellBytes, streamLength, atEnd,
                                                 writeFrame, streamInfo, ignoreError, this) == FLAC__STREAM_DECODER_INIT_STATUS_OK
            && FLAC__stream_decoder_process_until_end_of_metadata (decoder);
    }

    /** Whether libFLAC can go on from where its last call left it, flushed where it
        has to find a frame elsewhere. A call that failed leaves it aborted, lost after
        a seek it could not make, or short of memory, with its buffers freed while it
        still counts them as there: from those, only a new decoder reads on safely. */
    bool isUsable() const
    {
        return decoder != nullptr && FLAC__stream_decoder_get_state (decoder) <= FLAC__STREAM_DECODER_END_OF_STREAM;
    }

    static Library& of (void* client)                { return *static_cast<Library*> (client); }
    static juce::InputStream& streamOf (void* client) { return of (client).source; }

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        *bytes = (size_t) FileBytes::readUpTo (streamOf (client), buffer, (int64_t) *bytes);
        return *bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seekBytes (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        auto& stream = streamOf (client);
        return offset <= (FLAC__uint64) stream.getTotalLength() && stream.setPosition ((juce::int64) offset)
             ? FLAC__STREAM_DECODER_SEEK_STATUS_OK : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellBytes (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        *offset = (FLAC__uint64) streamOf (client).getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus streamLength (const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
    {
        *length = (FLAC__uint64) streamOf (client).getTotalLength();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool atEnd (const FLAC__StreamDecoder*, void* client)
    {
        return streamOf (client).isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus writeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                      const FLAC__int32* const buffer[], void* client)
    {
        const auto& header = frame->header;
        of (client).flac.takeFrame ((juce::int64) header.number.sample_number, (int) header.blocksize, (int) header.channels,
                                    (int) header.bits_per_sample, (double) header.sample_rate, buffer);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // The stream header's format stands until the first frame gives its own.
    static void streamInfo (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        auto& flac = of (client).flac;

        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || flac.firstNumber >= 0)
            return;

        const auto& info = metadata->data.stream_info;
        flac.numChannels = (int) info.channels;
        flac.sampleRate = (double) info.sample_rate;
        flac.bitsPerSample = info.bits_per_sample;
    }

    // Damage is passed over: libFLAC looks for the next frame.
    static void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* const decoder;
    FlacDecoder& flac;
    juce::InputStream& source;
};

} // namespace halcyra
