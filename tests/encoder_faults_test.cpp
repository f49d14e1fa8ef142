// The encoder when the libraries fail: every call it checks made to fail in
// turn, from its opening to its last write, for every kind. Each failure
// comes out as TEncodeFailure, and whatever had been made is freed: built
// with AddressSanitizer, whose leak checker fails the test at its end for
// anything left.
#include "record/Encoder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Opens, adds three frames and finishes; whether a made failure came out.
bool EncodeFailingAt(record::TKind kind, const std::string& path, long call)
{
    record::FailLibraryCallForTesting(call);
    const std::vector<std::uint8_t> frame(32 * 24 * 3, 90);
    try {
        record::TEncoder encoder({kind, 32, 24, 50}, path);
        for (int i = 0; i < (kind == record::TKind::Png ? 1 : 3); ++i)
            encoder.Add(frame.data());
        encoder.Finish();
    } catch (const record::TEncodeFailure&) {
        return true;
    }
    return false;
}

} // namespace

TEST(EncoderFaults, EveryFailingCallIsReportedAndFreesWhatWasMade)
{
    record::QuietenLibraries();
    const std::string folder = testsupport::TemporaryFolder();
    const struct {
        record::TKind kind;
        const char* name;
    } kinds[] = {{record::TKind::Mp4, "a.mp4"}, {record::TKind::Webm, "a.webm"}, {record::TKind::Webp, "a.webp"},
                 {record::TKind::Png, "a.png"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        long call = 1;
        // The call after the last one the encoder checks fails nothing.
        while (EncodeFailingAt(kind.kind, folder + "/" + kind.name, call))
            ++call;
        EXPECT_GT(call, 8) << "calls checked";
        record::FailLibraryCallForTesting(0);
        EXPECT_FALSE(EncodeFailingAt(kind.kind, folder + "/" + kind.name, 0)) << "and with none failing it succeeds";
    }
}
