#pragma once
// Base of everything that can be referred to weakly. Every object gets an id at construction that is
// never handed out again, so a stored id either finds the very same object or nothing.
#include <compare>
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/core/object_db.h"
#include "engine/core/variant.h"

namespace qrv {

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId get_instance_id() const { return id_; }

    // Named properties for data-driven writers (animation tracks, tweens by name). A class answers
    // the names it knows and passes the rest to its base; false / nil means "no such property".
    virtual bool set_property(std::string_view name, const Variant& value) { return false; }
    virtual Variant get_property(std::string_view name) const { return {}; }

  private:
    ObjectId id_;
};

}  // namespace qrv
