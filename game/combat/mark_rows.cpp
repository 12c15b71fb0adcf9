#include "game/combat/mark_rows.h"

#include <cmath>

namespace qrv::combat {

namespace {

// An id: an integer, or a real with no fraction that fits one.
bool read_id(const Variant& v, int64_t& out) {
    if (const int64_t* i = v.get_if<int64_t>()) {
        out = *i;
        return true;
    }
    if (const double* d = v.get_if<double>()) {
        if (!std::isfinite(*d) || std::floor(*d) != *d || std::fabs(*d) > 9.0e15) return false;
        out = int64_t(*d);
        return true;
    }
    return false;
}

bool read_real(const Variant& v, double& out) {
    if (const double* d = v.get_if<double>()) {
        out = *d;
        return std::isfinite(*d);
    }
    if (const int64_t* i = v.get_if<int64_t>()) {
        out = double(*i);
        return true;
    }
    return false;
}

}  // namespace

std::vector<MarkRows::Row> MarkRows::read(const Variant& value, int64_t serial,
                                          const std::array<float, 3>& mark_lives) {
    std::vector<Row> taken;
    const Array* rows = value.get_if<Array>();
    if (!rows) return taken;
    size_t first = rows->size() > MAX_ROWS ? rows->size() - MAX_ROWS : 0;
    for (size_t r = first; r < rows->size(); ++r) {
        const Array* row = (*rows)[r].get_if<Array>();
        if (!row || row->size() != 4) continue;
        Row out;
        // The jump is measured unsigned (the id is above the serial here), so extreme ids cannot overflow it.
        if (!read_id((*row)[0], out.id) || out.id <= serial ||
            uint64_t(out.id) - uint64_t(serial) > uint64_t(MAX_ID_JUMP))
            continue;
        const Vector2* center = (*row)[1].get_if<Vector2>();
        if (!center || !std::isfinite(center->x) || !std::isfinite(center->y)) continue;
        const int64_t* profile = (*row)[2].get_if<int64_t>();
        if (!profile || *profile < 0 || *profile > 2) continue;
        double age = 0.0;
        if (!read_real((*row)[3], age) || age < 0.0 || age >= double(mark_lives[size_t(*profile)])) continue;
        out.center = *center;
        out.profile = int(*profile);
        out.age = float(age);
        serial = out.id;
        taken.push_back(out);
    }
    return taken;
}

}  // namespace qrv::combat
