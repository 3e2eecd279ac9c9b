// Raw Deflate of one long source by several threads at once.
//
// The source is cut into pieces of a fixed size, each deflated apart with
// the 32 KiB before it as history (DeflatePiece), so matches still reach
// back across every cut and the pieces join into one stream. Each piece
// starts its blocks afresh, and the short searches on data without repeats;
// the adjustment for text-like data is decided once, by the first piece, and
// holds for the others, as it would in one stream. What the cuts cost in
// size, bench_piece_cost measures; the piece size is one of the encoder's
// parameters (deflate_settings.h).
//
// The cuts never depend on the number of threads, and a piece's bytes depend
// only on its own bytes, its history and the first piece's decision: the
// stream is the same for one thread or many.
#pragma once

#include <cstddef>
#include <cstdint>

#include "deflate/byte_stream.h"
#include "deflate/deflate_encoder.h"

namespace teishutsu {

// Deflates the first `sizeBytes` bytes of `source` (fewer when it ends
// before) in pieces of kDeflatePieceBytes with up to `threadCount` threads,
// the last piece (by `sizeBytes`) ending the stream. The source is read, and
// the sink written, on the calling thread only and in order, so neither
// needs to be safe across threads; an error raised by either ends the other
// threads and passes through unchanged. Memory: a workspace per thread and
// one more piece than threads in flight, each with its history and its
// output, some 1.5 MiB a thread. Threads are added only as far as other
// runs of the encoder (other entries) leave cores to `threadCount`, and
// only one source at a time gets threads of its own: any other is deflated
// on its calling thread, cut at the same places.
DeflateResult DeflatePieces(ByteSource& source, std::uint64_t sizeBytes, ByteSink& sink,
                            int threadCount, const DeflateSettings& settings = kNormalDeflate);

}  // namespace teishutsu
