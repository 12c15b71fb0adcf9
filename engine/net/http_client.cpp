/*
 * Runs HTTP GETs on one background thread built around a libcurl multi handle. start() checks a
 * request, wraps it in a job and puts it in a queue under a mutex; the worker loop takes the queue
 * over, sets up an easy handle for each job, drives them together and reports each outcome through
 * the shared HttpTransfer. Callers and worker otherwise meet in the stop flag, the transfer's
 * atomics and curl_multi_wakeup, which libcurl allows from another thread. The client's destructor
 * sets the flag, wakes the loop and joins, so unfinished transfers get their final state before it
 * returns.
 */
#include "engine/net/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/log.h"

namespace qrv {

namespace {

// How long the worker sleeps without news; a cancel is noticed at the latest after this.
constexpr int IDLE_POLL_MS = 50;
// Longer than any transfer the game asks for; keeps the millisecond value far from overflow.
constexpr double MAX_TIMEOUT_SECONDS = 24.0 * 3600.0;

// The static local makes libcurl's global initialisation run once, even with several threads
// calling; a failure is remembered, and every later call answers false.
bool curl_ready() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// Owns a URL handle while it is being checked, so each early return in checked_url frees it.
// Setting handle to null hands the ownership on.
struct UrlParts {
    CURLU* handle = nullptr;
    ~UrlParts() {
        if (handle) curl_url_cleanup(handle);
    }
    // Gives an empty string when curl has no such part or reports an error. The text curl returns
    // is a separate allocation, copied and then freed here.
    std::string part(CURLUPart which) const {
        char* text = nullptr;
        if (curl_url_get(handle, which, &text, 0) != CURLUE_OK || !text) return {};
        std::string out = text;
        curl_free(text);
        return out;
    }
    // Goes by curl's return code, so a part that is present but empty still counts; part() would
    // give the same empty string for that as for a missing one.
    bool has(CURLUPart which) const {
        char* text = nullptr;
        CURLUcode rc = curl_url_get(handle, which, &text, 0);
        if (text) curl_free(text);
        return rc == CURLUE_OK;
    }
};

bool is_loopback_host(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return host == "[::1]";
}

// Parses and checks an address; the handle is kept so curl uses exactly what was checked.
CURLU* checked_url(std::string_view url) {
    if (url.empty() || url.size() > 8192 || !curl_ready()) return nullptr;
    // Refuses spaces, control characters and DEL before curl parses anything. The cast matters
    // where char is signed: a byte such as 0xc3 would be negative and be refused as well.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return nullptr;
    UrlParts parts;
    parts.handle = curl_url();
    if (!parts.handle) return nullptr;
    if (curl_url_set(parts.handle, CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return nullptr;
    std::string scheme = parts.part(CURLUPART_SCHEME);
    std::string host = parts.part(CURLUPART_HOST);
    if (host.empty() || parts.has(CURLUPART_USER) || parts.has(CURLUPART_PASSWORD)) return nullptr;
    bool allowed = scheme == "https" || (scheme == "http" && is_loopback_host(host));
    if (!allowed) return nullptr;
    CURLU* out = parts.handle;
    // Without this the destructor of parts would free the handle that is being returned; from here
    // the caller must free it.
    parts.handle = nullptr;
    return out;
}

// Folds curl's codes into the few kinds that callers tell apart. A write error also results when
// on_body stops a transfer on purpose, so finish_done looks at the cancel request and the
// transfer's flags as well.
HttpTransfer::Error error_of(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return HttpTransfer::Error::CONNECT;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpTransfer::Error::TIMEOUT;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpTransfer::Error::TOO_LARGE;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED:
            return HttpTransfer::Error::TLS;
        case CURLE_WRITE_ERROR:
            return HttpTransfer::Error::FILE;
        default:
            return HttpTransfer::Error::PROTOCOL;
    }
}

}  // namespace

// The multi handle, the active jobs and their easy handles belong to the thread in run(). A job
// goes from incoming through begin() into active and leaves through end(), which also takes the
// jobs that begin() turned down.
struct HttpClient::Worker {
    // Curl keeps pointers to the job and to its error_text, so a job must stay at one address
    // while its easy handle lives. The vectors therefore hold unique_ptrs, and erasing one entry
    // moves no other job.
    struct Job {
        std::shared_ptr<HttpTransfer> transfer;
        CURLU* url = nullptr;
        double timeout = 0;
        std::filesystem::path ca_file;
        CURL* easy = nullptr;
        std::FILE* file = nullptr;
        char error_text[CURL_ERROR_SIZE] = {};
        // Why begin() gave up; the transfer is told once, by end().
        HttpTransfer::State fail_state = HttpTransfer::State::FAILED;
        HttpTransfer::Error fail_error = HttpTransfer::Error::NONE;
        std::string fail_message;
        void fail(HttpTransfer::State state, HttpTransfer::Error error, std::string message) {
            fail_state = state;
            fail_error = error;
            fail_message = std::move(message);
        }
    };

    CURLM* multi = nullptr;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::mutex lock;
    std::deque<std::unique_ptr<Job>> incoming;  // guarded by lock
    std::vector<std::unique_ptr<Job>> active;   // worker only

    ~Worker() {
        for (auto& job : incoming)
            if (job->url) curl_url_cleanup(job->url);
        if (multi) curl_multi_cleanup(multi);
    }

    // Curl calls this from curl_multi_perform on the worker thread for each piece of the body.
    // Returning CURL_WRITEFUNC_ERROR ends the transfer with a write error, and the flags set here
    // let finish_done name the real cause.
    static size_t on_body(char* data, size_t size, size_t count, void* user) {
        Job& job = *static_cast<Job*>(user);
        HttpTransfer& t = *job.transfer;
        size_t length = size * count;
        if (t.cancel_requested()) return CURL_WRITEFUNC_ERROR;
        uint64_t so_far = t.bytes_.load(std::memory_order_relaxed);
        // Compares with the room left instead of adding, so a limit near the top of uint64_t
        // cannot wrap. With a limit of 100 and 90 bytes received, 10 more fit and 11 are refused;
        // nothing of a refused piece is stored.
        if (length > t.max_body_ - std::min(so_far, t.max_body_)) {
            t.over_limit_ = true;
            return CURL_WRITEFUNC_ERROR;
        }
        if (job.file) {
            if (std::fwrite(data, 1, length, job.file) != length) {
                t.write_failed_ = true;
                return CURL_WRITEFUNC_ERROR;
            }
        } else {
            t.body_.append(data, length);
        }
        t.bytes_.store(so_far + length, std::memory_order_relaxed);
        return length;
    }

    // Sets the handle up; false when that is impossible (the job then says why, for end()).
    bool begin(Job& job) {
        HttpTransfer& t = *job.transfer;
        if (t.cancel_requested()) {
            job.fail(HttpTransfer::State::CANCELLED, HttpTransfer::Error::CANCELLED, "cancelled");
            return false;
        }
        // The file is opened before the request goes out, so an unwritable path fails without any
        // network traffic. A job cancelled while queued returns above and leaves an existing file
        // untouched.
        if (!t.body_file_.empty()) {
            job.file = std::fopen(t.body_file_.c_str(), "wb");
            if (!job.file) {
                job.fail(HttpTransfer::State::FAILED, HttpTransfer::Error::FILE,
                         "cannot write " + t.body_file_.string());
                return false;
            }
        }
        job.easy = curl_easy_init();
        if (!job.easy) {
            job.fail(HttpTransfer::State::FAILED, HttpTransfer::Error::PROTOCOL, "cannot start a transfer");
            return false;
        }
        CURL* e = job.easy;
        // Curl uses this handle without taking ownership, so it has to outlive the easy handle;
        // end() frees them in that order.
        curl_easy_setopt(e, CURLOPT_CURLU, job.url);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 0L);
        // An empty proxy switches off the proxies that the environment would otherwise name.
        curl_easy_setopt(e, CURLOPT_PROXY, "");
        curl_easy_setopt(e, CURLOPT_NETRC, long(CURL_NETRC_IGNORED));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        if (!job.ca_file.empty()) {
            curl_easy_setopt(e, CURLOPT_CAINFO, job.ca_file.c_str());
            // Clears the certificate directory too, since a default one built into libcurl would
            // otherwise stay trusted beside the given file.
            curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
        }
        // Keeps libcurl from using signals for its time-outs, which does not suit a program with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Rounds up because curl takes 0 as no time-out: 0.0004 seconds becomes 1 ms, not 0. The
        // cap checked in start() keeps the largest value at 86,400,000 ms.
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(std::ceil(job.timeout * 1000.0)));
        // Lets curl refuse early when the answer declares its size. Bodies of undeclared length
        // are caught by the count in on_body, which also enforces a limit of 0, a value curl takes
        // as no limit.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                         curl_off_t(std::min<uint64_t>(t.max_body_, INT64_MAX)));
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Quorvel");
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Worker::on_body);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &job);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.error_text);
        curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
        if (curl_multi_add_handle(multi, e) != CURLM_OK) {
            job.fail(HttpTransfer::State::FAILED, HttpTransfer::Error::PROTOCOL, "cannot start a transfer");
            return false;
        }
        return true;
    }

    // Releases everything of the job; the transfer ends with the given state unless a file error
    // turns a completed one into a failure.
    void end(Job& job, HttpTransfer::State state, HttpTransfer::Error error, std::string message) {
        HttpTransfer& t = *job.transfer;
        if (job.easy) {
            long status = 0;
            // The code stays 0 when no response arrived. It is stored before finish() because the
            // release store there is what publishes it to the main thread.
            if (curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
                t.status_code_ = status;
            curl_multi_remove_handle(multi, job.easy);
            curl_easy_cleanup(job.easy);
            job.easy = nullptr;
        }
        if (job.url) {
            curl_url_cleanup(job.url);
            job.url = nullptr;
        }
        if (job.file) {
            // The file is flushed, synced and closed before the state changes, so a caller that
            // sees done() finds it complete. fclose stands first in the next condition so that it
            // runs even after a failed flush. Errors here alter only a completed transfer; an
            // earlier failure or cancellation keeps its own reason.
            bool ok = std::fflush(job.file) == 0 && ::fsync(fileno(job.file)) == 0;
            ok = std::fclose(job.file) == 0 && ok;
            job.file = nullptr;
            if (!ok && state == HttpTransfer::State::COMPLETED) {
                state = HttpTransfer::State::FAILED;
                error = HttpTransfer::Error::FILE;
                message = "cannot write " + t.body_file_.string();
            }
        }
        t.finish(state, error, std::move(message));
    }

    // Finds the job by its easy handle and ends it. Success is tested first, so a cancel that
    // comes after the last byte does not undo a completed transfer. A cancel comes before the
    // error codes, because on_body reports it to curl as a write error.
    void finish_done(CURL* easy, CURLcode code) {
        for (size_t i = 0; i < active.size(); ++i) {
            Job& job = *active[i];
            if (job.easy != easy) continue;
            HttpTransfer& t = *job.transfer;
            if (code == CURLE_OK) {
                end(job, HttpTransfer::State::COMPLETED, HttpTransfer::Error::NONE, {});
            } else if (t.cancel_requested()) {
                end(job, HttpTransfer::State::CANCELLED, HttpTransfer::Error::CANCELLED, "cancelled");
            } else {
                HttpTransfer::Error error = error_of(code);
                // Curl's buffer holds the more detailed text but may be left empty, in which case
                // the general text for the code is used.
                std::string message = job.error_text[0] ? job.error_text : curl_easy_strerror(code);
                if (t.over_limit_) error = HttpTransfer::Error::TOO_LARGE;
                if (t.write_failed_) {
                    error = HttpTransfer::Error::FILE;
                    message = "cannot write " + t.body_file_.string();
                }
                end(job, HttpTransfer::State::FAILED, error, message);
            }
            active.erase(active.begin() + ptrdiff_t(i));
            return;
        }
    }

    void run() {
        while (!stopping.load()) {
            std::deque<std::unique_ptr<Job>> fresh;
            {
                std::lock_guard guard(lock);
                // Swapping keeps the lock short: begin() may open files, and start() must not wait
                // for that.
                fresh.swap(incoming);
            }
            for (auto& job : fresh) {
                if (begin(*job)) {
                    active.push_back(std::move(job));
                } else {
                    end(*job, job->fail_state, job->fail_error, job->fail_message);
                }
            }
            // Walks backwards because erasing entry i shifts only the entries after it, which have
            // been visited already.
            for (size_t i = active.size(); i-- > 0;) {
                if (!active[i]->transfer->cancel_requested()) continue;
                end(*active[i], HttpTransfer::State::CANCELLED, HttpTransfer::Error::CANCELLED, "cancelled");
                active.erase(active.begin() + ptrdiff_t(i));
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                // Both arguments are copied out of the message before the call, as removing the
                // easy handle inside end() invalidates what msg points to.
                if (msg->msg == CURLMSG_DONE) finish_done(msg->easy_handle, msg->data.result);
            }
            curl_multi_poll(multi, nullptr, 0, IDLE_POLL_MS, nullptr);
        }
        // These jobs must end before ~Worker cleans up the multi handle, since end() still
        // detaches their easy handles from it.
        for (auto& job : active)
            end(*job, HttpTransfer::State::CANCELLED, HttpTransfer::Error::CANCELLED, "the client shut down");
        active.clear();
        std::lock_guard guard(lock);
        // Jobs queued after the last swap never reached begin(), so they hold a URL handle but no
        // easy handle or file. Finishing their transfers keeps a polling caller from seeing
        // RUNNING forever.
        for (auto& job : incoming) {
            if (job->url) curl_url_cleanup(job->url);
            job->url = nullptr;
            job->transfer->finish(HttpTransfer::State::CANCELLED, HttpTransfer::Error::CANCELLED,
                                  "the client shut down");
        }
        incoming.clear();
    }
};

// worker_ is set only once the thread runs. After any failure it stays null, and start() then
// refuses every request. The thread keeps a raw pointer, which stays valid when the unique_ptr is
// moved.
HttpClient::HttpClient() {
    if (!curl_ready()) {
        log_error("HTTP client: libcurl did not start");
        return;
    }
    auto worker = std::make_unique<Worker>();
    worker->multi = curl_multi_init();
    if (!worker->multi) {
        log_error("HTTP client: cannot create a transfer set");
        return;
    }
    try {
        worker->thread = std::thread([w = worker.get()] { w->run(); });
    } catch (const std::system_error& e) {
        log_error("HTTP client: cannot start its thread: %s", e.what());
        return;
    }
    worker_ = std::move(worker);
}

HttpClient::~HttpClient() {
    if (!worker_) return;
    worker_->stopping.store(true);
    // Cuts short a poll in progress, so that the loop sees the stop flag without sitting out its
    // idle wait.
    curl_multi_wakeup(worker_->multi);
    worker_->thread.join();
}

bool HttpClient::address_allowed(std::string_view url) {
    CURLU* h = checked_url(url);
    if (!h) return false;
    curl_url_cleanup(h);
    return true;
}

// Checks the request on the calling thread, so a bad one gives null at once and never reaches the
// queue. The job shares ownership of the transfer: a caller that drops its pointer does not stop
// the download.
std::shared_ptr<HttpTransfer> HttpClient::start(const HttpRequest& request) {
    if (!worker_) return nullptr;
    // NaN needs the isfinite test, as both comparisons after it are false for NaN.
    if (!std::isfinite(request.timeout_seconds) || request.timeout_seconds <= 0 ||
        request.timeout_seconds > MAX_TIMEOUT_SECONDS) {
        return nullptr;
    }
    CURLU* url = checked_url(request.url);
    if (!url) return nullptr;
    // Uses new because the constructor is private to HttpTransfer and its friend HttpClient, out
    // of reach of std::make_shared.
    std::shared_ptr<HttpTransfer> transfer(
        new HttpTransfer(request.url, request.body_file, request.max_body_bytes));
    auto job = std::make_unique<Worker::Job>();
    job->transfer = transfer;
    job->url = url;
    job->timeout = request.timeout_seconds;
    job->ca_file = request.ca_file;
    {
        std::lock_guard guard(worker_->lock);
        worker_->incoming.push_back(std::move(job));
    }
    curl_multi_wakeup(worker_->multi);
    return transfer;
}

}  // namespace qrv
