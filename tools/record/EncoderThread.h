#pragma once
// An encoder on a thread of its own: the greeting renders the next frame
// while the last ones are encoded. A few frames wait at most; a failure of
// the encoder comes out of the next Add or of Finish.
#include "Encoder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace record {

class TEncoderThread {
public:
    TEncoderThread(const TMovie& movie, const std::string& path);
    // Stops the thread; what was not finished is left unfinished.
    ~TEncoderThread();
    TEncoderThread(const TEncoderThread&) = delete;
    TEncoderThread& operator=(const TEncoderThread&) = delete;

    // Takes a copy of the frame; waits while the queue is full.
    void Add(const std::vector<std::uint8_t>& rgb);
    // Encodes what is queued, finishes the file, and ends the thread.
    void Finish();
    long Encoded() const { return encoded; }

private:
    void Run();
    void RethrowFailure();

    TEncoder encoder;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::vector<std::uint8_t>> queue;
    // Frames encoded, whose memory the next ones take.
    std::vector<std::vector<std::uint8_t>> spare;
    bool ending = false, finished = false;
    std::exception_ptr failure;
    std::atomic<long> encoded = 0;
    std::thread thread;
};

} // namespace record
