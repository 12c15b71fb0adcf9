#pragma once
// The Flanders map's record in the battle snapshot (under "campaign"): the objective line as the
// host shows it and, for each barracks in the level's order, whether its spawn flag is shown. The
// host writes it with every snapshot; a client takes it only in its exact shape, and the line only
// as a peer's text may be shown.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.h"

namespace qrv::flanders {

struct CampaignRecordRow {
    // Code points of the line a client shows at most.
    static constexpr size_t MAX_OBJECTIVE = 128;

    std::string objective;
    std::vector<bool> flags;

    // [objective, [flag, …]].
    Variant write() const;
    // A 2-entry array of a text and exactly `barracks` entries, else nothing. A flag is shown only
    // for the boolean true; the line comes back cleaned.
    static std::optional<CampaignRecordRow> read(const Variant& data, size_t barracks);
    // Control characters dropped, then cut to MAX_OBJECTIVE code points; malformed UTF-8 is skipped,
    // so a sequence is never split.
    static std::string clean_text(std::string_view text);
};

}  // namespace qrv::flanders
