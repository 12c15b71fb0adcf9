#pragma once
// Sheets of the emplacement crews: the German and British machine-gun crews firing (4 frames) and
// their abandoned guns, the mortar teams firing (4 frames) and falling (3 frames), and the crews'
// soft ground shadow. Frames are 128 × 128 with the crew's floor point on the soldier sheets' feet
// point, facing right.
#include <map>
#include <string>

#include "engine/render/image.h"

namespace qrv::forge {

class CrewArt {
  public:
    CrewArt() = delete;

    static Image machine_gun_crew(bool british);
    static Image machine_gun_wreck(bool british);
    static Image mortar_crew(bool british);
    static Image mortar_fall(bool british);
    static Image shadow();

    static std::map<std::string, Image> all();
};

}  // namespace qrv::forge
