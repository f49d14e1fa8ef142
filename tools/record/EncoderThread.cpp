/*
 * Hands frames from the calling thread to one worker through a bounded queue, with one mutex and
 * one condition variable serving both directions. Add waits for room, then copies and queues; Run
 * takes frames in order and encodes them outside the lock. Finish lets the queue drain before the
 * file is closed, while destruction drops what still waits.
 */
#include "EncoderThread.h"

namespace record {

namespace {
// Frames waiting: a few, and at large sizes as many as fit in this many
// bytes (one at least): an 8192 x 8192 frame is 192 MiB.
constexpr std::size_t MostWaiting = 8;
constexpr std::size_t MostWaitingBytes = std::size_t{256} << 20;
}

TEncoderThread::TEncoderThread(const TMovie& movie, const std::string& path) : encoder(movie, path)
{
    thread = std::thread([this] { Run(); });
}

TEncoderThread::~TEncoderThread()
{
    {
        std::lock_guard guard(lock);
        ending = true;
        queue.clear();
        changed.notify_all();
    }
    if (thread.joinable())
        thread.join();
}

void TEncoderThread::Run()
{
    for (;;) {
        std::vector<std::uint8_t> frame;
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return !queue.empty() || ending || finished; });
            // After Finish this is reached only once the queue has drained; the destructor empties
            // the queue itself to get here sooner.
            if (queue.empty())
                break;
            frame = std::move(queue.front());
            queue.pop_front();
            changed.notify_all();
        }
        try {
            encoder.Add(frame.data());
            encoded = encoder.Encoded();
            std::lock_guard guard(lock);
            if (spare.size() < MostWaiting)
                spare.push_back(std::move(frame));
        } catch (...) {
            // An exception leaving the thread's function would end the process, so it is kept for
            // the caller, and an Add waiting for room is woken.
            std::lock_guard guard(lock);
            failure = std::current_exception();
            queue.clear();
            changed.notify_all();
            return;
        }
    }
    std::lock_guard guard(lock);
    if (finished && !ending) {
        try {
            encoder.Finish();
            encoded = encoder.Encoded();
        } catch (...) {
            failure = std::current_exception();
        }
    }
}

void TEncoderThread::RethrowFailure()
{
    if (failure)
        std::rethrow_exception(failure);
}

void TEncoderThread::Add(const std::vector<std::uint8_t>& rgb)
{
    std::unique_lock guard(lock);
    changed.wait(guard, [&] {
        // An empty queue takes a frame of any size. Two frames of 192 MiB would make 384, over the
        // 256 allowed, so the second waits until the first is taken.
        return queue.empty() || (queue.size() < MostWaiting && (queue.size() + 1) * rgb.size() <= MostWaitingBytes) || failure;
    });
    RethrowFailure();
    std::vector<std::uint8_t> frame;
    if (!spare.empty()) {
        frame = std::move(spare.back());
        spare.pop_back();
    }
    guard.unlock(); // the encoder goes on while the frame is copied
    frame.assign(rgb.begin(), rgb.end());
    guard.lock();
    queue.push_back(std::move(frame));
    changed.notify_all();
}

void TEncoderThread::Finish()
{
    {
        std::lock_guard guard(lock);
        finished = true;
        changed.notify_all();
    }
    thread.join();
    // The join has ended the other thread, so failure is read without the lock.
    RethrowFailure();
}

} // namespace record
