#!/usr/bin/env bash
# Builds and runs the benchmarks, then prints each figure as a ratio to its reference
# measured in the same run (one or two bare juce::dsp::Convolutions, a bare slot load,
# memcpy, a bare fill of an image, the processor's own processBlock, the bounce's two
# float buffers, JUCE's own WAV reader, libFLAC's, libvorbisfile's and libmpg123's own
# moves, valid Ogg Vorbis of the size of a flood of first pages).
set -euo pipefail

cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target halcyra_benchmarks

./build/bench/halcyra_benchmarks --benchmark_repetitions=5 --benchmark_display_aggregates_only=true \
    --benchmark_out=build/benchmarks.json --benchmark_out_format=json "$@"

python3 - build/benchmarks.json <<'PY'
import json, sys
benchmarks = json.load(open(sys.argv[1]))["benchmarks"]
rows = {b["run_name"]: b for b in benchmarks if b.get("aggregate_name") == "median"}
def t(name): return rows[name]["real_time"] if name in rows else None
def spread(name): # lowest and highest of the repetitions
    times = [b["real_time"] for b in benchmarks if b["run_name"] == name and b.get("run_type") == "iteration"]
    return (min(times), max(times)) if times else (0, 0)
print("\nRatios (medians):")
for block in (64, 256, 512, 1024):
    bare, two = t(f"BM_BareConvolution/{block}"), t(f"BM_TwoBareConvolutions/{block}")
    for kind in ("Steady", "Gliding"):
        own = t(f"BM_ProcessBlock{kind}/{block}")
        if bare and own:
            per_second = own * 48000 / block / 1e3   # microseconds per block -> ms per second of audio
            extra = f", {own / two:4.2f} x two bare convolutions" if kind == "Gliding" and two else ""
            print(f"  processBlock {kind.lower():8s} block {block:5d}: {own / bare:5.2f} x bare convolution{extra} ({per_second:.2f} ms per second of stereo audio)")
if t("BM_EngineMove") and t("BM_BareSlotLoad"):
    print(f"  one move: {t('BM_EngineMove'):.3f} ms = {t('BM_EngineMove') / t('BM_BareSlotLoad'):.2f} x a bare slot load")
parse, copy = rows.get("BM_ParseBuiltInBank"), rows.get("BM_MemcpyBuiltInBank")
if parse and copy:
    print(f"  parse: {parse['bytes_per_second'] / 1e6:.0f} MB/s = {parse['bytes_per_second'] / copy['bytes_per_second']:.3f} x memcpy")
if t("BM_FindNearestPosition"):
    print(f"  findNearestPosition: {t('BM_FindNearestPosition'):.1f} ns per query")
for scale, size in ((1, "562 x 374"), (2, "1124 x 748")):
    paint, fill = t(f"BM_RoomViewPaint/{scale}"), t(f"BM_FillAllRoomViewImage/{scale}")
    if paint and fill:
        print(f"  room view paint at {size}: {paint / 1e3:.2f} ms = {paint / fill:.1f} x a bare fillAll of the same image")
if t("BM_EditorOpen"):
    print(f"  editor open (construction and first full paint): {t('BM_EditorOpen'):.2f} ms")
if t("BM_EditorIdleTick"):
    print(f"  editor timer tick with nothing changed: {t('BM_EditorIdleTick'):.2f} us")
if t("BM_EditorPaint") and t("BM_FillAllEditorImage"):
    print(f"  editor paint at 884 x 606: {t('BM_EditorPaint'):.2f} ms = {t('BM_EditorPaint') * 1e3 / t('BM_FillAllEditorImage'):.1f} x a bare fillAll of the same image")
reference = t("BM_ProcessBlockOneMinute")
for name, what in (("BM_BounceOneMinute", "into a new file"), ("BM_BounceOneMinuteOverAnOlderFile", "over an older file")):
    if t(name) and reference:
        low, high = spread(name)
        print(f"  bounce of one stereo minute {what}: {t(name):.0f} ms ({low:.0f} to {high:.0f}) = {60000 / t(name):.0f} x real time,"
              f" {t(name) / reference:.2f} x processBlock on the same audio ({reference:.0f} ms, {spread('BM_ProcessBlockOneMinute')[0]:.0f} to {spread('BM_ProcessBlockOneMinute')[1]:.0f})")
if t("BM_ReadOneMinute") and t("BM_ReadOneMinuteWithJucesWavReader"):
    print(f"  the bounce's read of the minute: {t('BM_ReadOneMinute'):.1f} ms = {t('BM_ReadOneMinute') / t('BM_ReadOneMinuteWithJucesWavReader'):.2f} x JUCE's own WAV reader")
for name, row in sorted(rows.items()):
    if name.startswith("BM_BounceEngineBytes/"):
        rate, block = name.split("/")[1:3]
        print(f"  bounce engine at {rate} Hz, {block}-sample blocks: {row['engine_bytes'] / 1e6:.1f} MB ="
              f" {row['engine_bytes'] / row['guard_bytes']:.2f} x what the memory guard counts ({row['guard_bytes'] / 1e6:.1f} MB)")
memory = rows.get("BM_BouncePeakMemory/iterations:1")
if memory:
    print(f"  bounce peak memory: {memory['peak_bytes'] / 1e6:.1f} MB = {memory['peak_per_buffer_byte']:.3f} x its two float buffers ({memory['buffer_bytes'] / 1e6:.1f} MB)")
if t("BM_StartAndStopPlayback") and t("BM_LoadAudioFile"):
    print(f"  play then stop: {t('BM_StartAndStopPlayback'):.0f} us = {t('BM_StartAndStopPlayback') / t('BM_LoadAudioFile'):.2f} x loading the same file")
for name, what in (("BM_LoadTenMinuteWav", "WAV"), ("BM_LoadTenMinuteFlac", "FLAC"), ("BM_LoadTenMinuteMp3", "MP3"),
                   ("BM_LoadTenMinuteOggVorbis", "Ogg Vorbis"),
                   ("BM_LoadTenMinuteFlacOfUnknownLength", "FLAC of unknown length"),
                   ("BM_LoadTenMinuteMp3BehindATagThatIsOff", "MP3 behind a tag that runs into its first frame"),
                   ("BM_LoadTenMinuteMp3StartingInsideAFrame", "MP3 that starts inside a frame")):
    if t(name) and t("BM_LoadAudioFile"):
        low, high = spread(name)
        print(f"  load of ten stereo minutes, {what}: {t(name) / 1e3:.1f} ms ({low / 1e3:.1f} to {high / 1e3:.1f})"
              f" = {t(name) / t('BM_LoadAudioFile'):.2f} x loading the one-minute WAV ({t('BM_LoadAudioFile') / 1e3:.1f} ms)")
flood, valid = t("BM_LoadTwoMegabytesOfOggFirstPagesFlood"), t("BM_LoadTwoMegabytesOfOggVorbis")
if flood and valid:
    print(f"  load of 2 MB of Ogg first pages whose headers never come: {flood:.1f} ms = {flood / valid:.2f} x valid Ogg Vorbis of the same size ({valid:.1f} ms)")
for name, reference, what, against in (
        ("BM_MoveIntoAFarFlacGap", "BM_MoveInTheFlacWithoutItsFarFrame",
         "move to 3/4 of 8-channel FLAC, into a gap of 2^40 frames, and a block's read", "the same in its frames without the far one"),
        ("BM_FlacMovesInTenMinutes", "BM_FlacMovesInTenMinutesWithLibFlacsSearch",
         "move along the slider in ten minutes of FLAC and a block's read", "libFLAC's own search"),
        ("BM_VorbisMoves", "BM_VorbisMovesWithOvPcmSeek",
         "move along the slider in a minute of Ogg Vorbis and a block's read", "libvorbisfile's ov_pcm_seek and the same read"),
        ("BM_Mp3MovesInTenMinutes", "BM_Mp3MovesInTenMinutesWithMpg123Seek",
         "move along the slider in ten minutes of MP3 at LAME's -V 9 and a block's read", "libmpg123's mpg123_seek and the same read")):
    if t(name) and t(reference):
        print(f"  {what}: {t(name):.0f} us = {t(name) / t(reference):.2f} x {against} ({t(reference):.0f} us)")
if t("BM_ProcessorConstruction"):
    print(f"  processor construction: {t('BM_ProcessorConstruction'):.1f} ms")
PY
