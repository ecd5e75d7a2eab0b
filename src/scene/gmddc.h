#pragma once
// GMDD point caches: the positions of every point of an object for every frame, compressed
// by prediction from earlier frames or neighbouring points and entropy-coded residuals, with
// raw keyframes for seeking. The decoder reads a whole file through the file layer (so it
// finds caches in directories and packaged archives alike) and decodes one frame at a time.
// Frame -1 is the base frame the cache starts from; frames 0 .. F-1 are the animation.
#include <cstddef>
#include <cstdint>
#include <string>

struct gmddc_stream;

// Opens and checks a cache: magic "GMDD", version 0, nonzero frame and point counts and
// quantisation step, complete tables. nullptr on failure; `error` (optional) says why.
gmddc_stream* gmddc_uncompress_create(const char* path, std::string* error = nullptr);
// The same over a cache already in memory (the bytes are copied).
gmddc_stream* gmddc_uncompress_create_memory(const void* bytes, std::size_t size, std::string* error = nullptr);
void gmddc_uncompress_free(gmddc_stream* stream);

std::uint32_t gmddc_frame_count(const gmddc_stream* stream);
std::uint32_t gmddc_point_count(const gmddc_stream* stream);
// The quantisation step in thousandths of the cache's unit.
float gmddc_quantisation(const gmddc_stream* stream);
// The time of frame 0 .. F-1; 0 for any other frame.
float gmddc_frame_time(const gmddc_stream* stream, std::uint32_t frame);
// Size of the compressed cache in bytes.
std::size_t gmddc_file_size(const gmddc_stream* stream);

// Decodes frame -1 .. F-1 and points x, y and z at its N components, owned by the stream and
// valid until the next call. Frames are cheapest in ascending order; a backward or far jump
// restarts from the nearest keyframe. 0, or -1 when the frame is out of range or its data is
// corrupt (gmddc_error says why; the next call starts over from a keyframe).
int gmddc_uncompress_frame(gmddc_stream* stream, int frame, const float** x, const float** y, const float** z);
// Why the last gmddc_uncompress_frame failed ("" when it did not).
const char* gmddc_error(const gmddc_stream* stream);
