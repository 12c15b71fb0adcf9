#pragma once
// Builds rig clips from clip keys and writes a clip's pose at any time onto a rig's bones.
#include <array>
#include <string_view>
#include <vector>

#include "engine/core/vector2.h"
#include "game/rig/clip_key.h"
#include "game/rig/clip_library.h"
#include "game/rig/joint.h"
#include "game/rig/rig_clip.h"

namespace qrv::rig {

class Rig;

class Clips {
  public:
    Clips() = delete;

    // The track of a joint's position (2j) and of its turn (2j + 1).
    static int position_track(Joint joint) { return 2 * index(joint); }
    static int rotation_track(Joint joint) { return 2 * index(joint) + 1; }

    // A clip of that length (looping linearly or not) with two tracks per joint in joint order and,
    // for every key and joint, the rest offset + the key's offset (the root also + the root offset)
    // and the key's angle. Key times are taken unchanged.
    static RigClip clip(const Rig& rig, double length, bool looping, const std::vector<ClipKey>& keys);
    static RigClip clip(const PerJoint<Vector2>& rest_offsets, double length, bool looping,
                        const std::vector<ClipKey>& keys);
    // One key on the joint's position track and one on its turn track, replacing keys at that time.
    static void insert_pose(RigClip& clip, Joint joint, double time, Vector2 position, float angle);
    // Every bone back to its rest, then posed from its two tracks at that time (a track without a
    // key up to the length, or with a value of another kind, leaves its part of the rest).
    static void sample_pose(Rig& rig, const RigClip& clip, double time);

    struct Title {
        std::string_view id;
        std::string_view title;
    };
    // The Russian titles of the clip ids for the editors.
    static constexpr std::array<Title, 17> TITLES = {{
        {"idle", "Стойка"},
        {"run", "Бег"},
        {"aim", "Прицеливание"},
        {"fire", "Выстрел"},
        {"reload", "Перезарядка"},
        {"aim_standing", "Прицеливание стоя"},
        {"kneel", "С колена"},
        {"prone", "Лёжа"},
        {"qrv_fire_standing", "QRV · Выстрел стоя"},
        {"qrv_fire_kneeling", "QRV · Выстрел с колена"},
        {"qrv_fire_prone", "QRV · Выстрел лёжа"},
        {"reload_sidearm", "Перезарядка пистолета"},
        {"reload_hip", "Перезарядка пулемёта"},
        {"fire_hip_prone", "Пулемёт · Стрельба лёжа"},
        {"reload_hip_prone", "Пулемёт · Перезарядка лёжа"},
        {"throw_overhand", "Предмет · Бросок с замаха"},
        {"throw_underhand", "Предмет · Бросок под ноги"},
    }};
    // The title of an id, empty for another id.
    static std::string_view title(std::string_view id);

    // Stored libraries must keep their clips within these lengths.
    static constexpr double MIN_LENGTH = 0.04;
    static constexpr double MAX_LENGTH = 30.0;

    // The keys of the five built-in table clips ("idle", "run", "aim", "fire", "reload"), with their
    // lengths and loop modes; empty keys for another id.
    struct TableClip {
        std::string_view id;
        double length;
        bool loops;
    };
    static constexpr std::array<TableClip, 5> TABLE_CLIPS = {{{"idle", 1.2, true},
                                                              {"run", 0.64, true},
                                                              {"aim", 0.42, false},
                                                              {"fire", 0.24, false},
                                                              {"reload", 1.04, false}}};
    static std::vector<ClipKey> table_keys(std::string_view id);

    // The built-in library of the rig's skin: the table clips ("aim" only off the parts-atlas skin),
    // then on the parts-atlas skin the stance, fire, reload, prone machine-gun and throw clips.
    static ClipLibrary defaults(const Rig& rig);
    // Each adds its clips to a library on the parts-atlas skin only, and only for ids the library
    // does not hold yet.
    static void add_enfield_stances(ClipLibrary& library, const Rig& rig);
    static void add_qrv_rifle_clips(ClipLibrary& library, const Rig& rig);
    static void add_class_reloads(ClipLibrary& library, const Rig& rig);
    static void add_prone_mg(ClipLibrary& library, const Rig& rig);
    static void add_item_throws(ClipLibrary& library, const Rig& rig);

    // Whether a stored library can drive a rig: at least one clip, and every clip with 30 value
    // tracks addressed to the bones in joint order, a finite length within MIN_LENGTH..MAX_LENGTH,
    // and on each joint as many position keys as turn keys, at the same times.
    static bool compatible(const ClipLibrary& library, const Rig& rig);
    // Equal length, loop mode, step, tracks, and every setting and key of every track.
    static bool same_clip(const RigClip& a, const RigClip& b);
    // Moves position keys made on a cut British skin (rifle or machine-gun geometry) onto this rig's
    // rest offsets; turn keys stay.
    static void rebase_british_positions(ClipLibrary& library, const Rig& rig, bool rifle);
};

}  // namespace qrv::rig
