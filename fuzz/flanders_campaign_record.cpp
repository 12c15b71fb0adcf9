// Arbitrary bytes through the value decoder into the Flanders map's campaign record reader: a record
// it takes has one flag per barracks and a line of at most 128 code points of well-formed UTF-8
// without control characters, which written again reads back the same.
#include <cstdio>
#include <cstdlib>

#include "engine/core/utf8.h"
#include "engine/net/codec.h"
#include "game/flanders/campaign_record_row.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using qrv::flanders::CampaignRecordRow;
    qrv::DecodeResult decoded = qrv::decode({data, size});
    if (!decoded.ok()) return 0;
    for (size_t barracks : {size_t(0), size_t(1), size_t(4)}) {
        std::optional<CampaignRecordRow> row = CampaignRecordRow::read(decoded.value, barracks);
        if (!row) continue;
        if (row->flags.size() != barracks) fail("flags of another count");
        if (!qrv::utf8::is_valid(row->objective)) fail("a line of malformed text");
        const std::vector<uint32_t> chars = qrv::utf8::decode(row->objective);
        if (chars.size() > CampaignRecordRow::MAX_OBJECTIVE) fail("a line too long");
        for (uint32_t c : chars)
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) fail("a control character");
        std::optional<CampaignRecordRow> again = CampaignRecordRow::read(row->write(), barracks);
        if (!again || again->objective != row->objective || again->flags != row->flags) fail("no round trip");
    }
    return 0;
}
