#pragma once
// Encoding the greeting's frames into the file kinds a greeting travels
// as: a looping GIF for forum posts (our own writer), and through FFmpeg's
// libraries H.264 MP4 and VP9 WebM for messengers and browsers, a looping
// animated WebP, and a PNG still.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace record {

enum class TKind { Gif, Mp4, Webm, Webp, Png };

// The kind a file name's extension asks for (any case); none for others.
std::optional<TKind> KindOf(const std::string& fileName);
// Whether the kind holds a whole animation rather than one still.
bool IsAnimation(TKind kind);
// Whether the kind's pictures must be an even number of pixels each way
// (the videos' colour planes are at half size).
bool NeedsEvenSize(TKind kind);

// A failure of the libraries, with what they said.
struct TEncodeFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TMovie {
    TKind Kind = TKind::Gif;
    int Width = 0, Height = 0;
    // Each frame's time on screen, in milliseconds: the greeting's tick.
    int FrameMilliseconds = 50;
};

// The most address space a recording of `movie` may take, its rendering
// included: a size that cannot fit in what the process may have is refused
// before anything is made (Mesa's renderer does not survive an allocation
// that fails).
std::uint64_t PeakBytes(const TMovie& movie);

// FFmpeg's own log is kept to its errors: the encoders' reports of their
// settings are no use to the person recording.
void QuietenLibraries();

// Test seam: from now on the n-th call to the libraries that is checked
// fails as a call that ran out of memory or could not write would (0: none).
void FailLibraryCallForTesting(long n);

// Writes one file. Frames are RGB bytes, rows from the top down, no
// padding; the file is whole only once Finish has returned.
class TEncoder {
public:
    TEncoder(const TMovie& movie, const std::string& path);
    ~TEncoder();
    TEncoder(const TEncoder&) = delete;
    TEncoder& operator=(const TEncoder&) = delete;

    void Add(const std::uint8_t* rgb);
    // Sends what the encoder holds back, and closes the file.
    void Finish();
    // Frames given, and frames written into the file so far.
    long Added() const;
    long Encoded() const;

    struct TState;

private:
    std::unique_ptr<TState> state;
};

} // namespace record
