/*
 * Picks headgear captions and helmet meshes: the German body gets its own helmet entry, the
 * British and Russian bodies share the other.
 */
#include "game/models/model_catalog.h"

namespace qrv::models {

std::string_view ModelCatalog::headgear_title(Model body, int64_t choice) {
    if (choice == 1) return "Без головного убора";
    if (choice == 0) return "Фуражка";
    return body == GERMAN ? "Пикельхельм" : "Каска";
}

std::string_view ModelCatalog::helmet_mesh(Model body) {
    return body == GERMAN ? PICKELHAUBE_MESH : HELMET_MESH;
}

}  // namespace qrv::models
