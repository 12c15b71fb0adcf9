#include "engine/io/compression.h"

#include <zstd.h>

#include <algorithm>
#include <memory>

namespace qrv {

namespace {

struct CctxDeleter {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DctxDeleter {
    void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};

CompressionResult failed(std::string message) {
    CompressionResult r;
    r.error = std::move(message);
    return r;
}

std::string too_large(size_t max_output) {
    return "compressed data expands past the limit of " + std::to_string(max_output) + " bytes";
}

}  // namespace

CompressionResult compress_bytes(std::span<const uint8_t> data, int level) {
    std::unique_ptr<ZSTD_CCtx, CctxDeleter> cctx(ZSTD_createCCtx());
    if (!cctx) return failed("cannot allocate a zstd encoder");
    level = std::clamp(level, ZSTD_minCLevel(), ZSTD_maxCLevel());
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, level);
    // A checksum of the content, so damage is reported instead of decoded into wrong bytes.
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1);
    CompressionResult r;
    r.bytes.resize(ZSTD_compressBound(data.size()));
    size_t n = ZSTD_compress2(cctx.get(), r.bytes.data(), r.bytes.size(), data.data(), data.size());
    if (ZSTD_isError(n)) return failed(std::string("cannot compress: ") + ZSTD_getErrorName(n));
    r.bytes.resize(n);
    return r;
}

CompressionResult decompress_bytes(std::span<const uint8_t> data, size_t max_output) {
    if (data.empty()) return failed("no compressed data");
    std::unique_ptr<ZSTD_DCtx, DctxDeleter> dctx(ZSTD_createDCtx());
    if (!dctx) return failed("cannot allocate a zstd decoder");
    // The window is the decoder's own buffer in streaming mode, and a frame header may ask for up
    // to 2 GiB of it. A frame with its size in the header (all that compress_bytes writes) never
    // needs a window larger than that size, so none beyond the output limit is allowed.
    int window_log = 10;
    while (window_log < 27 && (size_t(1) << window_log) < max_output)
        ++window_log;
    ZSTD_DCtx_setParameter(dctx.get(), ZSTD_d_windowLogMax, window_log);

    // A size stated in the first frame's header refuses an obvious bomb before anything is
    // allocated; it is only a hint otherwise, as the output is capped while it is produced.
    unsigned long long declared = ZSTD_getFrameContentSize(data.data(), data.size());
    if (declared == ZSTD_CONTENTSIZE_ERROR) return failed("not zstd data, or cut short");
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared > max_output) return failed(too_large(max_output));

    CompressionResult r;
    std::vector<uint8_t>& buf = r.bytes;
    buf.resize(declared != ZSTD_CONTENTSIZE_UNKNOWN ? size_t(declared) : std::min<size_t>(max_output, 65536));
    ZSTD_inBuffer in{data.data(), data.size(), 0};
    size_t produced = 0;
    uint8_t probe;
    for (;;) {
        bool at_limit = false;
        if (produced == buf.size()) {
            if (buf.size() < max_output)
                buf.resize(std::min(max_output, std::max<size_t>(buf.size() * 2, 4096)));
            else
                at_limit = true;  // full: one more byte of output would be too much
        }
        ZSTD_outBuffer out = at_limit ? ZSTD_outBuffer{&probe, 1, 0}
                                      : ZSTD_outBuffer{buf.data() + produced, buf.size() - produced, 0};
        size_t ret = ZSTD_decompressStream(dctx.get(), &out, &in);
        if (ZSTD_isError(ret)) return failed(std::string("corrupt zstd data: ") + ZSTD_getErrorName(ret));
        if (at_limit && out.pos > 0) return failed(too_large(max_output));
        if (!at_limit) produced += out.pos;
        // 0 means a frame ended with everything flushed; more frames may follow.
        if (ret == 0 && in.pos == in.size) break;
        // Input used up mid-frame while there was room for output: the data was cut short.
        if (in.pos == in.size && out.pos < out.size) return failed("zstd data cut short");
    }
    r.bytes.resize(produced);
    return r;
}

}  // namespace qrv
