#pragma once
// Result codes of the network layer. Every operation that can fail returns one; nothing throws.
#include <cstdint>

namespace qrv {

enum class [[nodiscard]] NetError : uint8_t {
    OK,
    UNAVAILABLE,        // the socket is not open (still connecting, or closed)
    TOO_LARGE,          // the message is larger than the peer will ever queue
    QUEUE_FULL,         // the outbound queue is at its frame or byte limit
    INVALID_PARAMETER,  // a malformed address, port or URL
    CANT_RESOLVE,
    CANT_CONNECT,
    CANT_BIND,  // the address is in use or may not be bound
    CANT_OPEN,  // the platform refused the socket itself
};

inline const char* net_error_name(NetError e) {
    switch (e) {
        case NetError::OK:
            return "ok";
        case NetError::UNAVAILABLE:
            return "unavailable";
        case NetError::TOO_LARGE:
            return "too large";
        case NetError::QUEUE_FULL:
            return "queue full";
        case NetError::INVALID_PARAMETER:
            return "invalid parameter";
        case NetError::CANT_RESOLVE:
            return "cannot resolve";
        case NetError::CANT_CONNECT:
            return "cannot connect";
        case NetError::CANT_BIND:
            return "cannot bind";
        case NetError::CANT_OPEN:
            return "cannot open";
    }
    return "unknown";
}

}  // namespace qrv
