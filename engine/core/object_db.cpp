/*
 * Maps ids to live objects behind one mutex. add() hands out rising ids from 1, leaving 0 to mean
 * no object, and once remove() has erased an entry get() returns null for its id.
 */
#include "engine/core/object_db.h"

#include <mutex>
#include <unordered_map>

namespace qrv {

namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<uint64_t, Object*> objects;
    uint64_t last_id = 0;
};

// Built on first use and never destroyed, so objects freed during static destruction still find it.
Table& table() {
    static Table* t = new Table();
    return *t;
}

}  // namespace

ObjectId ObjectDB::add(Object* object) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    ObjectId id{++t.last_id};
    t.objects.emplace(id.id, object);
    return id;
}

void ObjectDB::remove(ObjectId id) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.objects.erase(id.id);
}

// The lock covers only the lookup, so the returned pointer does not keep the object alive.
Object* ObjectDB::get(ObjectId id) {
    if (!id.is_valid()) return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(id.id);
    return it == t.objects.end() ? nullptr : it->second;
}

size_t ObjectDB::get_object_count() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.objects.size();
}

}  // namespace qrv
