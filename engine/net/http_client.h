#pragma once
// HTTP GET requests over libcurl, run by one worker thread per client so no frame ever waits on
// the network. The body goes either into memory or straight into a file; the main thread polls the
// returned HttpTransfer for progress and its end.
//
// The client reaches exactly the address it is given and nothing else:
// - https only, with the peer's certificate and host name always verified (a test may replace the
//   trusted roots, never switch verification off); plain http only to a loopback address;
// - redirects are never followed (a 3xx answer completes with its status code);
// - proxies named by the environment are ignored, as are .netrc files;
// - the whole transfer has a time-out and the body a size limit.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "engine/net/http_transfer.h"

namespace qrv {

struct HttpRequest {
    std::string url;
    double timeout_seconds = 30.0;  // the whole transfer, connection included
    uint64_t max_body_bytes = uint64_t(1) << 20;
    // When set, the body is written into this file (created or emptied) instead of memory.
    std::filesystem::path body_file;
    // A PEM file of roots to trust instead of the system's store (tests with their own CA).
    std::filesystem::path ca_file;
};

class HttpClient {
  public:
    HttpClient();
    // Cancels what is still running and waits for the worker to stop.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues a GET. Null when the request is refused (an address the client may not reach, a
    // time-out that is not a positive finite number) or the worker is not running.
    std::shared_ptr<HttpTransfer> start(const HttpRequest& request);

    // https://host[:port]/…, or http:// to 127.0.0.0/8 or [::1]. No user name or password.
    static bool address_allowed(std::string_view url);

  private:
    struct Worker;

    std::unique_ptr<Worker> worker_;
};

}  // namespace qrv
