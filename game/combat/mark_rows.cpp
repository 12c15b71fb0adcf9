#include "game/combat/mark_rows.h"

#include <cmath>

#include "engine/io/integral_value.h"

namespace qrv::combat {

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
        // An id is an integer, as the host writes it. The jump is measured unsigned (the id is above
        // the serial here), so extreme ids cannot overflow it.
        const int64_t* id = (*row)[0].get_if<int64_t>();
        if (!id || *id <= serial || uint64_t(*id) - uint64_t(serial) > uint64_t(MAX_ID_JUMP)) continue;
        out.id = *id;
        const Vector2* center = (*row)[1].get_if<Vector2>();
        if (!center || !std::isfinite(center->x) || !std::isfinite(center->y)) continue;
        const int64_t* profile = (*row)[2].get_if<int64_t>();
        if (!profile || *profile < 0 || *profile > 2) continue;
        std::optional<double> age = finite_number((*row)[3]);
        if (!age || *age < 0.0 || *age >= double(mark_lives[size_t(*profile)])) continue;
        out.center = *center;
        out.profile = int(*profile);
        out.age = float(*age);
        serial = out.id;
        taken.push_back(out);
    }
    return taken;
}

}  // namespace qrv::combat
