/*
 * Converts the record to a two-entry variant array and back, passing the objective through
 * clean_text in both directions, so neither end relies on the other having cleaned it.
 */
#include "game/flanders/campaign_record_row.h"

#include <algorithm>

#include "engine/core/utf8.h"

namespace qrv::flanders {

Variant CampaignRecordRow::write() const {
    Array shown;
    for (bool on : flags) shown.push_back(Variant(on));
    return Variant(Array{Variant(clean_text(objective)), Variant(std::move(shown))});
}

std::optional<CampaignRecordRow> CampaignRecordRow::read(const Variant& data, size_t barracks) {
    const Array* record = data.get_if<Array>();
    if (!record || record->size() != 2) return std::nullopt;
    const std::string* text = (*record)[0].get_if<std::string>();
    const Array* shown = (*record)[1].get_if<Array>();
    if (!text || !shown || shown->size() != barracks) return std::nullopt;
    CampaignRecordRow row;
    row.objective = clean_text(*text);
    for (size_t i = 0; i < shown->size(); ++i) {
        const bool* on = (*shown)[i].get_if<bool>();
        // An entry that is not a boolean does not reject the record; it reads as false, so flags
        // still holds one entry per barracks.
        row.flags.push_back(on && *on);
    }
    return row;
}

std::string CampaignRecordRow::clean_text(std::string_view text) {
    std::vector<uint32_t> chars = utf8::decode(text, utf8::Malformed::SKIP);
    std::erase_if(chars, [](uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); });
    // Cut after the removal, so dropped control characters use up none of the 128.
    if (chars.size() > MAX_OBJECTIVE) chars.resize(MAX_OBJECTIVE);
    return utf8::encode(chars.data(), chars.data() + chars.size());
}

}  // namespace qrv::flanders
