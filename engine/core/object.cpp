/*
 * Registers each object in ObjectDB on construction and removes it on destruction.
 */
#include "engine/core/object.h"

namespace qrv {

Object::Object() : id_(ObjectDB::add(this)) {}

Object::~Object() {
    ObjectDB::remove(id_);
}

}  // namespace qrv
