#pragma once

namespace qrv::rts::trench {

// A ground point in terrain cell units: u along the road, v across it.
struct Ground {
    double u = 0.0;
    double v = 0.0;

    constexpr bool operator==(const Ground&) const = default;
};

}  // namespace qrv::rts::trench
