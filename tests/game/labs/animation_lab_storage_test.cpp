// The animation lab's clip libraries on disk: the older British libraries taken over (rebased, merged
// under "clip_lewis_" ids), files that do not fit the rig turned away, a stored library completed
// with the built-in clips it lacks, a save that fails leaving the old file and no temporary, save and
// load round trips, and "Загрузить" asking first over unsaved edits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "animation_lab_fixtures.h"
#include "engine/io/json_util.h"
#include "engine/ui/button.h"
#include "engine/ui/confirmation_dialog.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/spin_box.h"
#include "game/labs/clip_library_file.h"
#include "temp_dir.h"

using namespace qrv;
using namespace qrv::labs;
using namespace qrv::labs::fixtures;
namespace fs = std::filesystem;
using rig::ClipLibrary;
using rig::RigClip;

namespace {

// Replaces any file already there. Binary mode writes the text byte for byte, so line ends are not
// translated on Windows and the size on disk is the size of the string, which matters to the case
// about the size limit.
void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Goes through the lab's own encoder, so a test file has the form the lab writes itself. An empty
// text is how encode reports a library it cannot write. The ASSERT needs a void function and
// leaves just this helper, not the test that called it.
void write_library(const fs::path& folder, const std::string& stem, const ClipLibrary& library) {
    const std::string text = ClipLibraryFile::encode(library);
    ASSERT_FALSE(text.empty()) << stem;
    write_text(folder / (stem + ".json"), text);
}

// The British built-in clips, and two of their variants, for files to hold.
struct Clips {
    ClipLibrary defaults;
    RigClip idle, fire, other_fire, other_idle;
    // Borrows a lab without a storage folder to get at the built-in clips. They are copied out by
    // value, since the stage and its libraries are gone when the constructor ends.
    Clips() {
        LabStage stage;
        defaults = stage.lab->libraries.at(1);
        idle = *defaults.find("idle");
        fire = *defaults.find("fire");
        other_fire = fire;
        // One changed key value is enough for same_clip to tell the variant from `fire`, while the
        // tracks, key counts and times stay as they were, so the variant still fits the rig.
        other_fire.tracks[size_t(rig::Clips::rotation_track(rig::SPINE))].keys[0].value = Variant(7.5);
        other_idle = idle;
        other_idle.tracks[size_t(rig::Clips::rotation_track(rig::HEAD))].keys[0].value = Variant(-4.0);
    }
};

// Built on the first call and shared by the tests after that, so a lab is not made while static
// objects are being initialised. The result is const; tests copy clips out of it before changing
// them.
const Clips& clips() {
    static const Clips made;
    return made;
}

ClipLibrary library_of(std::initializer_list<std::pair<const char*, RigClip>> entries) {
    ClipLibrary out;
    for (const auto& [id, clip] : entries) out.set(id, clip);
    return out;
}

// A missing id also gives false. Where a check expects false for a clip that should be present but
// different, it needs another check beside it that the id exists.
bool same(const ClipLibrary& library, std::string_view id, const RigClip& want) {
    const RigClip* got = library.find(id);
    return got && rig::Clips::same_clip(*got, want);
}

// A case writes its files, lets a new lab read the folder, then looks at skin 1's library and the
// lab's message. The file stems used are "british", "enfield_manual", "enfield" and
// "lewis_manual"; the cases fix which of them wins and how clips with the same id are merged.
TEST(AnimationLabStorage, TheOlderBritishLibrariesAreTakenOverUntilTheSkinHasItsOwn) {
    const Clips& c = clips();
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> files;
        std::function<void(const ClipLibrary&, const AnimationLab&)> check;
    };
    // The lambdas capture `c` by reference, which holds because the table and the shared clips
    // both outlive the loop below.
    const Case cases[] = {
        {"none: the built-in clips", [](const fs::path&) {},
         [&](const ClipLibrary& got, const AnimationLab& lab) {
             // With an empty folder the library is the built-in one, and the absence of files is
             // not reported to the user.
             EXPECT_TRUE(same(got, "fire", c.fire));
             EXPECT_EQ(got.size(), c.defaults.size());
             EXPECT_TRUE(lab.message().empty());
         }},
        {"rifle and machine gun: differing clips beside, equal ones once",
         [&](const fs::path& folder) {
             // Both files hold the same "idle", so it is kept once. Their "fire" clips differ, so
             // the second one is added as "clip_lewis_fire".
             write_library(folder, "enfield_manual", library_of({{"idle", c.idle}, {"fire", c.fire}}));
             write_library(folder, "lewis_manual",
                           library_of({{"fire", c.other_fire}, {"idle", c.idle}, {"clip_03", c.other_idle}}));
         },
         [&](const ClipLibrary& got, const AnimationLab& lab) {
             EXPECT_TRUE(same(got, "fire", c.fire));
             EXPECT_TRUE(same(got, "clip_lewis_fire", c.other_fire));
             // No clip of the rifle library has the id "clip_03", so this one keeps its id and
             // gets no "clip_lewis_" prefix.
             EXPECT_TRUE(same(got, "clip_03", c.other_idle));
             EXPECT_FALSE(got.has("clip_lewis_idle"));
             // Neither file has "run", and a library taken over from a rifle file is not filled up
             // with it.
             EXPECT_FALSE(got.has("run"));
             std::vector<std::string> titles;
             for (int i = 0; i < lab.clip_picker->get_item_count(); ++i)
                 titles.push_back(lab.clip_picker->get_item_text(i));
             EXPECT_NE(std::find(titles.begin(), titles.end(), "Клип Lewis · fire"), titles.end());
         }},
        {"machine gun only: beside the built-in clips",
         [&](const fs::path& folder) {
             write_library(folder, "lewis_manual", library_of({{"fire", c.other_fire}, {"idle", c.idle}}));
         },
         [&](const ClipLibrary& got, const AnimationLab&) {
             EXPECT_TRUE(same(got, "fire", c.fire));
             // Without a rifle file the built-in clips are the base, so "run" is there although
             // the machine gun's file lacks it.
             EXPECT_TRUE(same(got, "run", *c.defaults.find("run")));
             EXPECT_TRUE(same(got, "clip_lewis_fire", c.other_fire));
             EXPECT_FALSE(got.has("clip_lewis_idle"));
         }},
        {"the _manual library beside the plain one: only it, not rebased",
         [&](const fs::path& folder) {
             // The two "idle" clips differ, so the check can tell which file was read; "zzz" would
             // give away a merge of both.
             write_library(folder, "enfield_manual", library_of({{"idle", c.idle}}));
             write_library(folder, "enfield", library_of({{"idle", c.other_idle}, {"zzz", c.idle}}));
         },
         [&](const ClipLibrary& got, const AnimationLab&) {
             EXPECT_TRUE(same(got, "idle", c.idle));
             EXPECT_FALSE(got.has("zzz"));
         }},
        {"a plain rifle library is moved onto the rig",
         [&](const fs::path& folder) { write_library(folder, "enfield", library_of({{"idle", c.idle}})); },
         [&](const ClipLibrary& got, const AnimationLab& lab) {
             // The expected clip is made with the same rebasing call on the lab's own rig, so the
             // check needs no fixed numbers.
             ClipLibrary want = library_of({{"idle", c.idle}});
             rig::Clips::rebase_british_positions(want, *lab.rig, true);
             EXPECT_TRUE(same(got, "idle", *want.find("idle")));
             // Shows that rebasing does change this clip; otherwise the check above would also
             // pass for a library that was never moved.
             EXPECT_FALSE(same(got, "idle", c.idle));
         }},
        {"a taken merged id gets the next free number",
         [&](const fs::path& folder) {
             // "clip_lewis_fire" and "clip_lewis_fire_2" are both occupied, by clips unlike the
             // incoming one, so the numbering has to go on to 3 without overwriting either.
             write_library(folder, "enfield_manual",
                           library_of({{"fire", c.fire}, {"clip_lewis_fire", c.idle}, {"clip_lewis_fire_2", c.idle}}));
             write_library(folder, "lewis_manual", library_of({{"fire", c.other_fire}}));
         },
         [&](const ClipLibrary& got, const AnimationLab&) {
             EXPECT_TRUE(same(got, "clip_lewis_fire", c.idle));
             EXPECT_TRUE(same(got, "clip_lewis_fire_3", c.other_fire));
         }},
        {"a british file: the older ones no longer count; built-ins come back but not idle",
         [&](const fs::path& folder) {
             write_library(folder, "british", library_of({{"zzz", c.other_idle}}));
             write_library(folder, "lewis_manual", library_of({{"fire", c.other_fire}}));
         },
         [&](const ClipLibrary& got, const AnimationLab&) {
             EXPECT_TRUE(same(got, "zzz", c.other_idle));
             // The stored library held just "zzz". The clips checked here are added to it on
             // loading, while "idle" stays away, so a library without it is accepted as it is.
             EXPECT_TRUE(got.has("throw_overhand"));
             EXPECT_TRUE(got.has("qrv_fire_standing"));
             EXPECT_TRUE(got.has(AnimationLab::UNARMED_RUN));
             EXPECT_FALSE(got.has("idle"));
             EXPECT_FALSE(got.has("clip_lewis_fire"));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The order is needed: the lab reads the folder while the stage is built, so the files
        // have to be there first. The folder is also declared before the stage, and so is removed
        // after the lab is gone.
        qrv::test::TempDir folder("animation_lab_clips");
        k.files(folder.path());
        LabStage stage({1280, 720}, folder.path());
        k.check(stage.lab->libraries.at(1), *stage.lab);
        // Taking over, merging and completing do not count as edits, so leaving the lab would
        // raise no question.
        EXPECT_FALSE(stage.lab->dirty[1]);
        EXPECT_TRUE(rig::Clips::compatible(stage.lab->libraries.at(1), *stage.lab->rig));
    }
}

// A document of one clip "zzz" (the idle clip, three keys a track), changed by `edit`.
std::string changed_document(const std::function<void(Dictionary& document, Dictionary& clip)>& edit) {
    const std::string text = ClipLibraryFile::encode(library_of({{"zzz", clips().idle}}));
    // Parsed under the same size limit that the library file has. The references taken below point
    // into `document`, so `edit` changes it in place and the text is written from the changed
    // tree.
    JsonParseResult parsed = parse_json(text, {.max_bytes = ClipLibraryFile::MAX_BYTES});
    Variant document = parsed.value;
    Dictionary& root = *document.get_if<Dictionary>();
    Dictionary& clip = *(*root.find(Variant("clips"))->get_if<Array>())[0].get_if<Dictionary>();
    edit(root, clip);
    return write_json(document).text;
}

Array& tracks_of(Dictionary& clip) {
    return *clip.find(Variant("tracks"))->get_if<Array>();
}

// Gives a reference into the document, so popping or replacing a key alters what is written. The
// document is one the encoder has just made, so the lookups are not checked for null.
Array& keys_of(Dictionary& clip, int track) {
    return *tracks_of(clip)[size_t(track)].get_if<Dictionary>()->find(Variant("keys"))->get_if<Array>();
}

TEST(AnimationLabStorage, AFileThatDoesNotFitTheRigIsTurnedAway) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Taken through the same parsing and writing with nothing changed, to serve as the control for
    // the broken texts.
    const std::string valid = changed_document([](Dictionary&, Dictionary&) {});
    // Each text is spoiled in one way. The oversized one adds just trailing spaces, which JSON
    // allows, so its size alone is at fault; 1e39 fits a double but lies above the largest float,
    // about 3.4e38.
    const Case cases[] = {
        {"29 tracks", changed_document([](Dictionary&, Dictionary& clip) { tracks_of(clip).items().pop_back(); })},
        {"0.03 s long", changed_document([](Dictionary&, Dictionary& clip) { clip.set("length", Variant(0.03)); })},
        {"a joint's tracks with unequal keys",
         changed_document([](Dictionary&, Dictionary& clip) { keys_of(clip, 0).items().pop_back(); })},
        {"a track on another bone", changed_document([](Dictionary&, Dictionary& clip) {
             // The number of tracks and their keys stay the same, so the refusal has to come from
             // which bone a track names at its place.
             std::swap(tracks_of(clip)[0], tracks_of(clip)[2]);
         })},
        {"no clips", changed_document([](Dictionary& root, Dictionary&) { root.set("clips", Variant(Array())); })},
        {"another version", changed_document([](Dictionary& root, Dictionary&) { root.set("version", Variant(2)); })},
        {"an id of 65 characters",
         changed_document([](Dictionary&, Dictionary& clip) { clip.set("id", Variant(std::string(65, 'a'))); })},
        {"a point beyond a float",
         changed_document([](Dictionary&, Dictionary& clip) { keys_of(clip, 0)[0] = Variant(Array{0.0, 1e39, 0.0}); })},
        {"over 4 MiB", valid + std::string(ClipLibraryFile::MAX_BYTES, ' ')},
        {"malformed", valid.substr(0, valid.size() / 2)},
    };
    // If the unchanged text were refused too, the refusals below would prove nothing, so the test
    // stops here in that case.
    ASSERT_TRUE(ClipLibraryFile::decode(valid).has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ClipLibraryFile::decode(c.text).has_value());
        qrv::test::TempDir folder("animation_lab_clips");
        write_text(folder / "british.json", c.text);
        LabStage stage({1280, 720}, folder.path());
        AnimationLab& lab = *stage.lab;
        EXPECT_EQ(lab.message(), AnimationLab::INCOMPATIBLE);
        // The skin starts from its built-in clips.
        EXPECT_FALSE(lab.library->has("zzz"));
        EXPECT_TRUE(same(*lab.library, "fire", clips().fire));
        EXPECT_EQ(lab.clip_id, "qrv_fire_standing");
    }
}

TEST(AnimationLabStorage, ASavedLibraryReadsBackClipForClip) {
    qrv::test::TempDir data("animation_lab_clips");
    // This subfolder is not created by the test, so saving has to create it.
    const fs::path folder = data / "animation_lab";
    ClipLibrary saved;
    {
        LabStage stage({1280, 720}, folder);
        AnimationLab& lab = *stage.lab;
        lab.select_clip(std::string_view("idle"));
        lab.seek(0.25);
        lab.angle_field->set_value(12.5);
        lab.set_key();
        lab.add_clip();
        ASSERT_TRUE(lab.save_library());
        EXPECT_EQ(lab.message(), "Сохранено · british.json");
        EXPECT_FALSE(lab.dirty[1]);
        EXPECT_FALSE(fs::exists(folder / "british.next.json"));
        // Copied while skin 1 is still shown: `library` moves to another skin with the next
        // selection, and the lab itself ends with this block, so the second lab has just the files
        // to read from.
        saved = *lab.library;
        // Another skin saves to its own file.
        lab.select_skin(2);
        ASSERT_TRUE(lab.save_library());
        EXPECT_TRUE(fs::exists(folder / "mg08.json"));
    }
    LabStage again({1280, 720}, folder);
    const ClipLibrary& read = again.lab->libraries.at(1);
    // Compares the order of the ids as well as the set, since the picker lists a library's own
    // clips in that order.
    ASSERT_EQ(read.ids(), saved.ids());
    for (const auto& [id, clip] : saved) EXPECT_TRUE(same(read, id, clip)) << id;
    // The art-matched clips keep their stepped keys.
    EXPECT_EQ(read.find("qrv_fire_standing")->tracks[0].interpolation, RigClip::Interpolation::NEAREST);
}

TEST(AnimationLabStorage, AFailedSaveKeepsWhatWasThereAndLeavesNoTemporary) {
    qrv::test::TempDir folder("animation_lab_clips");
    // What stands under the library's name cannot be replaced by a file.
    fs::create_directories(folder / "british.json");
    // A file inside makes the directory non-empty, so neither renaming a file over it nor a plain
    // remove can clear it away.
    write_text(folder / "british.json" / "kept", "old");
    LabStage stage({1280, 720}, folder.path());
    AnimationLab& lab = *stage.lab;
    lab.select_clip(std::string_view("idle"));
    lab.set_key();
    EXPECT_FALSE(lab.save_library());
    // rfind from position 0 tests for a beginning. The text after the bracket is left open and is
    // printed if the check fails.
    EXPECT_EQ(lab.message().rfind("Не удалось сохранить клипы (", 0), 0u) << lab.message();
    // The flag must survive the failure, or the lab would let the user leave without asking and
    // lose the edit.
    EXPECT_TRUE(lab.dirty[1]);
    EXPECT_TRUE(fs::exists(folder / "british.json" / "kept"));
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find(".next"), std::string::npos) << entry.path();
}

TEST(AnimationLabStorage, LoadingAsksOverUnsavedEditsAndReplacesTheLibrary) {
    qrv::test::TempDir folder("animation_lab_clips");
    LabStage stage({1280, 720}, folder.path());
    AnimationLab& lab = *stage.lab;
    // Nothing saved yet: the message only where the status line is empty, the library stays.
    const ClipLibrary before = *lab.library;
    lab.status->set_text("");
    // There are no edits at this point, so the request goes ahead without a dialog and finds no
    // file.
    lab.request_load();
    EXPECT_EQ(lab.message(), AnimationLab::NO_SAVED_CLIPS);
    lab.status->set_text("Ключ удалён.");
    lab.request_load();
    // A message already on the line wins over the one about missing clips.
    EXPECT_EQ(lab.message(), "Ключ удалён.");
    EXPECT_EQ(*lab.library, before);

    // Saved before the edit below, so the file holds the unedited "idle" that loading has to bring
    // back.
    ASSERT_TRUE(lab.save_library());
    lab.select_clip(std::string_view("idle"));
    lab.angle_field->set_value(40);
    lab.set_key();
    ASSERT_TRUE(lab.dirty[1]);
    lab.request_load();
    ASSERT_TRUE(lab.confirm_dialog->is_open());
    EXPECT_EQ(lab.confirm_dialog->get_text(), AnimationLab::CONFIRM_LOAD);
    // Cancelling keeps the edit.
    lab.confirm_dialog->get_cancel_button()->pressed.emit();
    EXPECT_FALSE(lab.confirm_dialog->is_open());
    EXPECT_TRUE(lab.dirty[1]);
    lab.request_load();
    lab.request_load();  // asked twice, one dialog
    lab.confirm_dialog->get_ok_button()->pressed.emit();
    // A single confirmation leaves no dialog open, which shows that the repeated request did not
    // put a second one behind the first.
    EXPECT_FALSE(lab.confirm_dialog->is_open());
    EXPECT_EQ(lab.message(), AnimationLab::LOADED);
    EXPECT_FALSE(lab.dirty[1]);
    // "idle" was on show before loading; the skin's default clip is opened afterwards, as when a
    // skin is selected.
    EXPECT_EQ(lab.clip_id, "qrv_fire_standing");
    EXPECT_TRUE(same(*lab.library, "idle", *before.find("idle")));
}

}  // namespace
