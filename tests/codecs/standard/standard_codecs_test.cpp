#include "codecs/standard/standard_codecs.h"

#include <gtest/gtest.h>

namespace ringwell {
namespace {

TEST(StandardCodecs, OfferedExactlyWhenBuilt) {
    EXPECT_EQ(StandardCodecAvailable(StandardCodec::G729), RINGWELL_WITH_G729 != 0);
    EXPECT_EQ(StandardCodecAvailable(StandardCodec::Ilbc), RINGWELL_WITH_ILBC != 0);
}

}  // namespace
}  // namespace ringwell
