// Arbitrary text into the JSON reader: it must never crash or throw, and what it accepts must
// write back out and read in again as the same value. The lenient reading takes whatever the strict
// one takes, and also never crashes.
#include <cstdio>
#include <cstdlib>

#include "engine/io/json_util.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    qrv::JsonParseResult first = qrv::parse_json(text);
    qrv::JsonLimits lenient;
    lenient.lenient = true;
    qrv::JsonParseResult loose = qrv::parse_json(text, lenient);
    if (first.ok() && !(loose.ok() && loose.value == first.value)) fail("lenient reading differs on strict JSON");
    if (!first.ok()) {
        if (!first.value.is_nil()) fail("error with a value");
        return 0;
    }
    // Everything the reader makes has a JSON form.
    for (const qrv::JsonStyle& style : {qrv::JsonStyle{}, qrv::JSON_TABS_SORTED}) {
        qrv::JsonWriteResult written = qrv::write_json(first.value, style);
        if (!written.ok()) fail("parsed value does not write");
        qrv::JsonParseResult second = qrv::parse_json(written.text);
        if (!second.ok()) fail("written text does not parse");
        if (!(second.value == first.value)) fail("round trip changed the value");
    }
    return 0;
}
