#include "row_deflate.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "png_rows.h"

namespace snapshot {
namespace {

// Pieces of about this many filtered bytes: 8192x8192 makes 256 of them to share among the cores,
// and a piece's own block headers and flush cost a few bytes in 256 KiB.
constexpr std::size_t kPieceBytes = 256 * 1024;
// Pieces compressed ahead of the one being written, per thread; their room is taken once.
constexpr unsigned kAheadPerThread = 2;
// zlib's deflate needs little stack; the default 8 MiB a thread would count against ulimit -v.
constexpr std::size_t kStackBytes = 256 * 1024;
// What one deflate stream allocates (zlib's own figure for its window and hash tables).
constexpr std::uint64_t kZlibState =
    (std::uint64_t{1} << (MAX_WBITS + 2)) + (std::uint64_t{1} << (png_rows::kMemLevel + 9));

struct Geometry {
  explicit Geometry(const Picture& picture) : Geometry(picture.width, picture.height) {}
  Geometry(LONG w, LONG h)
      : width(w),
        height(h),
        stride(static_cast<std::size_t>(w) + 1),
        rowsPerPiece(static_cast<LONG>(std::max<std::size_t>(1, kPieceBytes / stride))),
        pieces((h + rowsPerPiece - 1) / rowsPerPiece),
        rowsBack(static_cast<LONG>((png_rows::kReach + stride - 1) / stride)),
        inputBytes(static_cast<std::size_t>(rowsPerPiece + rowsBack) * stride) {
    // deflate's bound for data it cannot compress (stored blocks), and the flush's empty block.
    const std::size_t n = static_cast<std::size_t>(rowsPerPiece) * stride;
    outputBytes = n + ((n + 7) >> 3) + ((n + 63) >> 6) + 32;
  }

  // Threads that have a piece each to work on.
  unsigned Threads(unsigned wanted) const {
    return static_cast<unsigned>(std::clamp<LONG>(static_cast<LONG>(wanted), 1, pieces));
  }
  // Pieces whose compressed bytes are held at once.
  unsigned Slots(unsigned threads) const {
    return threads == 1
               ? 1
               : std::min<unsigned>(static_cast<unsigned>(pieces), kAheadPerThread * threads);
  }

  LONG width, height;
  std::size_t stride;  // bytes of a stored row, its filter byte included
  LONG rowsPerPiece;
  LONG pieces;
  LONG rowsBack;           // rows before a piece that its dictionary takes bytes of
  std::size_t inputBytes;  // a piece's filtered rows, those before it included
  std::size_t outputBytes;
};

// A compressed piece waiting to be written.
struct Slot {
  std::unique_ptr<BYTE[]> bytes;
  std::size_t size = 0;
  uLong adler = 0;         // of the piece's filtered rows
  std::size_t length = 0;  // their bytes
  bool filled = false;
};

// A thread's deflate stream and its rows.
class Compressor {
 public:
  explicit Compressor(const Geometry& geometry)
      : g_(geometry), rows_(new BYTE[geometry.inputBytes]) {
    // Raw deflate: the stream's header and checksum are written once, around all the pieces.
    const int result = deflateInit2(&z_, png_rows::kLevel, Z_DEFLATED, -MAX_WBITS,
                                    png_rows::kMemLevel, png_rows::kStrategy);
    if (result == Z_MEM_ERROR) throw std::bad_alloc();
    ready_ = result == Z_OK;
  }
  ~Compressor() {
    if (ready_) deflateEnd(&z_);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  bool Compress(const Picture& picture, LONG piece, Slot& slot, std::string& error) {
    if (!ready_) return Failed("cannot start zlib", error);
    const LONG y0 = piece * g_.rowsPerPiece;
    const LONG y1 = std::min(g_.height, y0 + g_.rowsPerPiece);
    const LONG first = std::max<LONG>(0, y0 - g_.rowsBack);
    const auto row = [&](LONG y) {
      return picture.indices + static_cast<std::size_t>(y) * static_cast<std::size_t>(g_.width);
    };
    BYTE* out = rows_.get();
    for (LONG y = first; y < y1; ++y, out += g_.stride) {
      png_rows::Filter(row(y), y == 0 ? nullptr : row(y - 1), g_.width, out);
    }
    BYTE* const input = rows_.get() + static_cast<std::size_t>(y0 - first) * g_.stride;
    const std::size_t length = static_cast<std::size_t>(y1 - y0) * g_.stride;
    if (deflateReset(&z_) != Z_OK) return Failed("zlib cannot start a piece", error);
    if (const std::size_t before = static_cast<std::size_t>(input - rows_.get()); before > 0) {
      const std::size_t take = std::min(before, png_rows::kReach);
      if (deflateSetDictionary(&z_, input - take, static_cast<uInt>(take)) != Z_OK) {
        return Failed("zlib refused the dictionary", error);
      }
    }
    const bool last = y1 == g_.height;
    z_.next_in = input;
    z_.avail_in = static_cast<uInt>(length);
    z_.next_out = slot.bytes.get();
    z_.avail_out = static_cast<uInt>(g_.outputBytes);
    const int result = deflate(&z_, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (result != (last ? Z_STREAM_END : Z_OK) || z_.avail_in != 0 || z_.avail_out == 0) {
      return Failed("zlib failed", error);
    }
    slot.size = g_.outputBytes - z_.avail_out;
    slot.adler = adler32_z(adler32_z(0, nullptr, 0), input, length);
    slot.length = length;
    return true;
  }

 private:
  bool Failed(const char* what, std::string& error) const {
    error = std::string(what) + (z_.msg != nullptr ? std::string(": ") + z_.msg : "");
    return false;
  }

  const Geometry& g_;
  std::unique_ptr<BYTE[]> rows_;
  z_stream z_{};
  bool ready_ = false;
};

// The pieces' hand-over between the workers and the writing thread.
class Pipeline {
 public:
  Pipeline(const Picture& picture, const Geometry& geometry, std::vector<Slot>& slots)
      : picture_(picture), g_(geometry), slots_(slots) {}

  // A worker's loop: takes the next piece while its slot is free.
  void Work(Compressor& compressor) {
    for (;;) {
      LONG piece;
      {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] {
          return stop_ || next_ >= g_.pieces || next_ < written_ + static_cast<LONG>(slots_.size());
        });
        if (stop_ || next_ >= g_.pieces) return;
        piece = next_++;
      }
      Slot& slot = SlotOf(piece);
      std::string why;
      const bool ok = compressor.Compress(picture_, piece, slot, why);
      {
        const std::lock_guard lock(mutex_);
        if (ok) {
          slot.filled = true;
        } else if (!stop_) {
          stop_ = true;
          error_ = why;
        }
      }
      filled_.notify_all();
      if (!ok) freed_.notify_all();
    }
  }

  // The piece once compressed, or null when the work stopped.
  Slot* Await(LONG piece) {
    Slot& slot = SlotOf(piece);
    std::unique_lock lock(mutex_);
    filled_.wait(lock, [&] { return stop_ || slot.filled; });
    return stop_ ? nullptr : &slot;
  }

  void Release(Slot& slot) {
    {
      const std::lock_guard lock(mutex_);
      slot.filled = false;
      ++written_;
    }
    freed_.notify_all();
  }

  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    freed_.notify_all();
    filled_.notify_all();
  }

  std::string error() {
    const std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  Slot& SlotOf(LONG piece) { return slots_[static_cast<std::size_t>(piece) % slots_.size()]; }

  const Picture& picture_;
  const Geometry& g_;
  std::vector<Slot>& slots_;
  std::mutex mutex_;
  std::condition_variable freed_, filled_;
  LONG next_ = 0;     // the next piece a worker takes
  LONG written_ = 0;  // pieces the writing thread is done with
  bool stop_ = false;
  std::string error_;
};

// A worker thread, joined when it goes. Signals are the tool's main threads' to take: a worker
// runs with all of them blocked.
class Worker {
 public:
  Worker(Pipeline& pipeline, Compressor& compressor)
      : pipeline_(pipeline), compressor_(compressor) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return;
    pthread_attr_setstacksize(&attributes, kStackBytes);
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    started_ = pthread_create(&thread_, &attributes, Run, this) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attributes);
  }
  ~Worker() {
    if (started_) pthread_join(thread_, nullptr);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  bool started() const { return started_; }

 private:
  static void* Run(void* self) {
    auto* worker = static_cast<Worker*>(self);
    worker->pipeline_.Work(worker->compressor_);
    return nullptr;
  }

  Pipeline& pipeline_;
  Compressor& compressor_;
  pthread_t thread_{};
  bool started_ = false;
};

// zlib's two header bytes for a 32 KiB window, marked as the fastest compression.
constexpr std::array<BYTE, 2> StreamHeader() {
  constexpr unsigned kHeader = (0x78 << 8) | (0 << 6);
  constexpr unsigned kChecked = kHeader + (31 - kHeader % 31) % 31;
  return {static_cast<BYTE>(kChecked >> 8), static_cast<BYTE>(kChecked)};
}

}  // namespace

std::uint64_t RowDeflateMemory(LONG width, LONG height, unsigned threads) {
  const Geometry g(width, height);
  const unsigned used = g.Threads(threads);
  return used * (g.inputBytes + kZlibState + (used > 1 ? kStackBytes : 0)) +
         std::uint64_t{g.Slots(used)} * g.outputBytes;
}

bool DeflateRows(const Picture& picture, unsigned threads, const StreamSink& sink,
                 std::string& error) {
  const Geometry g(picture);
  threads = g.Threads(threads);
  // Everything is allocated here, before the first byte goes out and on this thread.
  std::vector<Slot> slots(g.Slots(threads));
  for (Slot& slot : slots) slot.bytes.reset(new BYTE[g.outputBytes]);
  std::vector<std::unique_ptr<Compressor>> compressors;
  for (unsigned i = 0; i < threads; ++i) compressors.push_back(std::make_unique<Compressor>(g));

  static constexpr std::array<BYTE, 2> kHeader = StreamHeader();
  if (!sink(kHeader, 0)) return false;
  uLong adler = adler32_z(0, nullptr, 0);
  const auto take = [&](const Slot& slot, LONG piece) {
    adler = adler32_combine(adler, slot.adler, static_cast<z_off_t>(slot.length));
    return sink({slot.bytes.get(), slot.size}, std::min(g.height, (piece + 1) * g.rowsPerPiece));
  };

  const auto alone = [&] {
    for (LONG piece = 0; piece < g.pieces; ++piece) {
      if (!compressors[0]->Compress(picture, piece, slots[0], error)) return false;
      if (!take(slots[0], piece)) return false;
    }
    return true;
  };
  if (threads == 1) {
    if (!alone()) return false;
  } else {
    Pipeline pipeline(picture, g, slots);
    std::vector<std::unique_ptr<Worker>> workers;
    for (auto& compressor : compressors) {
      auto worker = std::make_unique<Worker>(pipeline, *compressor);
      if (worker->started()) workers.push_back(std::move(worker));
    }
    bool refused = false;
    if (workers.empty()) {
      // No thread could be had: this one does the work, in the same pieces.
      refused = !alone();
    }
    for (LONG piece = 0; !workers.empty() && piece < g.pieces; ++piece) {
      Slot* slot = pipeline.Await(piece);
      if (slot == nullptr) break;
      if (!take(*slot, piece)) {
        refused = true;
        break;
      }
      pipeline.Release(*slot);
    }
    pipeline.Stop();
    workers.clear();
    if (refused) return false;
    if (error = pipeline.error(); !error.empty()) return false;
  }
  const std::array<BYTE, 4> trailer = {static_cast<BYTE>(adler >> 24),
                                       static_cast<BYTE>(adler >> 16),
                                       static_cast<BYTE>(adler >> 8), static_cast<BYTE>(adler)};
  return sink(trailer, g.height);
}

}  // namespace snapshot
