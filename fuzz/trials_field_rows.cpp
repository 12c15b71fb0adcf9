// Arbitrary bytes through the value decoder into the trials client's page reader and the host's
// request reader: a page it takes holds at most 256 rows, each named "Troop" and 1 to 9 digits, of
// team 0 or 1 with a finite position; a request it takes is of its own round with values in range.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/net/codec.h"
#include "game/trials/field_rows.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using qrv::trials::FieldCommand;
    using qrv::trials::TroopPage;
    qrv::DecodeResult decoded = qrv::decode({data, size});
    if (!decoded.ok()) return 0;
    if (std::optional<TroopPage> page = TroopPage::read(decoded.value)) {
        if (page->rows.size() > TroopPage::PAGE_ROWS) fail("a page of too many rows");
        for (const TroopPage::Row& row : page->rows) {
            if (!TroopPage::valid_name(row.name)) fail("a row of another name");
            if (row.team != 0 && row.team != 1) fail("a row of no team");
            if (row.pose.size() != 12) fail("a pose row of another length");
            const qrv::Vector2* at = row.pose[0].get_if<qrv::Vector2>();
            if (!at || !at->is_finite()) fail("a position not finite");
        }
    }
    for (int64_t epoch : {int64_t(1), int64_t(2)}) {
        std::optional<FieldCommand> command = FieldCommand::read(decoded.value, epoch);
        if (!command) continue;
        if (command->kind == FieldCommand::Kind::VOTE && (command->trial < 0 || command->trial > 7))
            fail("a vote for no trial");
        if (command->kind == FieldCommand::Kind::DEFENSE && !command->point.is_finite()) fail("a point not finite");
        if (command->amount < 0 || command->order < 0) fail("a negative count");
    }
    return 0;
}
