#pragma once
// The process-wide table from ObjectId to live Object. It is the one global the engine keeps: ids are
// unique across every Game in the process, so a weak reference can never find an object of another
// tree by accident. Thread-safe, because games may run on their own threads in tests.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace qrv {

class Object;

struct ObjectId {
    uint64_t id = 0;  // 0 = no object

    constexpr bool is_valid() const { return id != 0; }
    constexpr bool is_null() const { return id == 0; }
    constexpr explicit operator bool() const { return id != 0; }
    constexpr auto operator<=>(const ObjectId&) const = default;
};

class ObjectDB {
  public:
    // The live object with this id, or null once it was freed (or for the null id).
    static Object* get(ObjectId id);
    template <class T>
    static T* get_as(ObjectId id) {
        return dynamic_cast<T*>(get(id));
    }
    static bool is_alive(ObjectId id) { return get(id) != nullptr; }
    // Objects alive in the whole process, for leak checks in tests.
    static size_t get_object_count();

  private:
    friend class Object;
    static ObjectId add(Object* object);
    static void remove(ObjectId id);
};

}  // namespace qrv

template <>
struct std::hash<qrv::ObjectId> {
    size_t operator()(qrv::ObjectId o) const noexcept { return std::hash<uint64_t>{}(o.id); }
};
