// The online side of the trials controller: the round state the host sends, and the next-trial
// vote at the end.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/battle/battle_snapshot.h"
#include "game/combat/runner.h"
#include "game/shell/coop.h"
#include "game/shell/core/rules.h"
#include "game/trials/field_battle.h"
#include "game/trials/field_network.h"
#include "game/trials/hud.h"
#include "game/trials/trial_mode.h"

namespace qrv::trials {

using shell::Coop;
using shell::Rules;

namespace {

// A value that is not a string gives an empty one, so callers can pass a received entry without
// testing it first.
std::string cut(const Variant& v, size_t max) {
    const std::string* s = v.get_if<std::string>();
    return s ? battle::BattleSnapshot::cut_text(*s, max) : std::string();
}

}  // namespace

FieldNetwork* FieldBattle::network() const {
    return dynamic_cast<FieldNetwork*>(round.sync());
}

bool FieldBattle::is_trooper(const combat::Runner& unit) const {
    return std::find(force_ids_.begin(), force_ids_.end(), unit.get_instance_id()) != force_ids_.end();
}

std::optional<Rect2> FieldBattle::fixed_camera_bounds() const {
    return mode ? mode->camera_bounds() : std::nullopt;
}

BoxContainer* FieldBattle::vote_panel() const {
    return ObjectDB::get_as<BoxContainer>(vote_panel_);
}

Label* FieldBattle::vote_clock() const {
    return ObjectDB::get_as<Label>(vote_clock_);
}

// Milliseconds until vote_end on this peer's own tick clock. The comparison comes before the
// subtraction because both are unsigned: with vote_end 20000, now 18500 gives 1500, while now
// 20001 gives 0 instead of wrapping to a huge number.
uint64_t FieldBattle::vote_left() const {
    const SceneTree* tree = get_tree();
    const uint64_t now = tree ? tree->get_ticks_msec() : 0;
    return vote_end > now ? vote_end - now : 0;
}

// The seven entries are read back by position in apply_round_snapshot, so a change of order or
// number must be made in both. The time left travels as a duration and not as vote_end, since each
// peer counts on its own ticks; the result text and the time stay empty and 0 until the round is
// finished.
Array FieldBattle::round_snapshot() const {
    const Hud* h = hud();
    Dictionary votes;
    for (const auto& [seat, trial] : ballots) votes.set(Variant(int64_t(seat)), Variant(int64_t(trial)));
    const Label* title = result_title();
    return Array{Variant(started),
                 Variant(h && h->objective ? h->objective->get_text() : std::string()),
                 Variant(h && h->metrics ? h->metrics->get_text() : std::string()),
                 Variant(round.finished()),
                 Variant(round.finished() && title ? title->get_text() : std::string()),
                 Variant(int64_t(round.finished() ? vote_left() : 0)),
                 Variant(std::move(votes))};
}

void FieldBattle::apply_round_snapshot(const Variant& value) {
    const Array* state = value.get_if<Array>();
    if (!state || state->size() != 7) return;
    const bool* is_started = (*state)[0].get_if<bool>();
    const bool* is_finished = (*state)[3].get_if<bool>();
    if (!is_started || !is_finished || !(*state)[1].get_if<std::string>() || !(*state)[2].get_if<std::string>() ||
        !(*state)[4].get_if<std::string>())
        return;
    // Kept before the overwrite: the host repeats the flag in its snapshots, and only the change
    // from false to true may sound the whistle.
    const bool was_started = started;
    started = *is_started;
    // The death run's start: the whistle, and the camera takes this peer's racer.
    if (scenario == Rules::DEATH_RUN && started && !was_started) play_whistle();
    if (!online_ready) set_opening_hold(false);
    // Later snapshots repeat the flag, so the local state is tested as well to keep from finishing
    // a finished round.
    if (*is_finished && !round.finished()) finish(cut((*state)[4], MAX_RESULT));
    if (Hud* h = hud()) {
        if (h->objective) h->objective->set_text(cut((*state)[1], MAX_OBJECTIVE));
        if (h->metrics) h->metrics->set_text(cut((*state)[2], MAX_METRICS));
    }
    update_orders();
    const int64_t* left = (*state)[5].get_if<int64_t>();
    const Dictionary* votes = (*state)[6].get_if<Dictionary>();
    if (*is_finished && left && votes) {
        const SceneTree* tree = get_tree();
        const uint64_t now = tree ? tree->get_ticks_msec() : 0;
        // The remaining time becomes a deadline on this peer's clock, set anew by each finished
        // snapshot. The clamp comes before the unsigned cast, since -1 would otherwise turn into
        // an enormous wait.
        vote_end = now + uint64_t(std::clamp<int64_t>(*left, 0, int64_t(Rules::VOTE_SECONDS) * 1000));
        // At most one ballot per human seat (a room holds three), each for a trial there is; a
        // longer list is no host's and is not taken.
        if (votes->size() <= MAX_BALLOTS) {
            // Built aside and moved in whole, so a seat missing from the host's list loses its old
            // ballot here too. One bad pair is skipped without costing the others.
            std::map<int, int> copy;
            for (const auto& [seat, trial] : votes->entries()) {
                const int64_t* s = seat.get_if<int64_t>();
                const int64_t* t = trial.get_if<int64_t>();
                if (!s || !t || *s < 0 || *s >= human_count() || !Rules::valid_scenario(*t)) continue;
                copy[int(*s)] = int(*t);
            }
            ballots = std::move(copy);
        }
        update_ballot();
    }
    spectate_after_loss();
}

void FieldBattle::build_ballot() {
    if (vote_panel()) return;
    BoxContainer* content = result_content();
    if (!content) return;
    vote_random.randomize();
    if (Control* r = restart()) r->hide();
    if (auto* shortcut = content->get_node_as<Control>("Shortcut")) shortcut->hide();
    auto* panel = content->add_child(std::make_unique<BoxContainer>(true, "VotePanel"));
    panel->add_theme_constant_override("separation", 4);
    panel->hide();
    vote_panel_ = panel->get_instance_id();
    auto* clock_label = panel->add_child(std::make_unique<Label>());
    clock_label->set_name("VoteClock");
    clock_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    vote_clock_ = clock_label->get_instance_id();
    for (int trial = 0; trial < Rules::SCENARIO_COUNT; ++trial) {
        if (!Rules::available_in_vote(Rules::Scenario(trial))) continue;
        auto* b = panel->add_child(std::make_unique<Button>(std::string(Rules::TITLES[size_t(trial)])));
        b->set_name("Vote" + std::to_string(trial));
        b->set_toggle_mode(true);
        b->set_custom_minimum_size({320, 42});
        b->set_visible(trial != Rules::index(scenario));
        b->pressed.connect(this, [this, trial] { request_vote(trial); });
        vote_buttons[size_t(trial)] = b;
    }
    auto* leave = panel->add_child(std::make_unique<Button>(VOTE_LEAVE_TEXT));
    leave->set_name("VoteLeave");
    leave->set_custom_minimum_size({0, 42});
    leave->pressed.connect(this, [this] { back(); });
}

// The host's click goes straight to cast_vote, the same gate a client's request reaches through
// FieldNetwork. A client only marks its own choice and sends it; the tally moves when a later
// snapshot brings the host's ballots back.
void FieldBattle::request_vote(int trial) {
    Coop* coop = Coop::of(this);
    if (!coop || !coop->online) return;
    if (coop->authority) {
        cast_vote(coop->seat, trial);
        // Called even after a refusal, because a toggle button has already flipped itself on the
        // click and must be set back to own_vote.
        update_ballot();
        return;
    }
    if (!round.finished() || trial == Rules::index(scenario) || !Rules::valid_scenario(trial)) {
        update_ballot();
        return;
    }
    own_vote = trial;
    if (FieldNetwork* net = network()) net->send_command(Variant(int64_t(trial)));
    update_ballot();
}

// Holds one ballot per seat: a new vote overwrites the old one. It counts only between the finish
// and the close of the vote, for a seat held by a human and for a trial other than the one just
// played.
bool FieldBattle::cast_vote(int seat, int trial) {
    if (!round.finished() || vote_closed || vote_left() == 0) return false;
    if (seat < 0 || seat >= human_count() || !Rules::valid_scenario(trial) || trial == Rules::index(scenario)) return false;
    ballots[seat] = trial;
    const Coop* coop = Coop::of(this);
    if (coop && seat == coop->seat) own_vote = trial;
    update_ballot();
    return true;
}

void FieldBattle::update_ballot() {
    // Rounded up, so 1 ms still shows 1, 1500 ms shows 2, and 0 appears exactly when the time is
    // out and the buttons are disabled.
    const int seconds = int((vote_left() + 999) / 1000);
    if (Label* c = vote_clock()) {
        char line[96];
        std::snprintf(line, sizeof line, VOTE_CLOCK_FORMAT, seconds);
        c->set_text(line);
    }
    const Rules::Counts counts = Rules::count_ballots(ballots);
    for (int trial = 0; trial < int(vote_buttons.size()); ++trial) {
        Button* b = vote_buttons[size_t(trial)];
        if (!b) continue;
        char line[128];
        std::snprintf(line, sizeof line, VOTE_BUTTON_FORMAT, std::string(Rules::TITLES[size_t(trial)]).c_str(),
                      counts[size_t(trial)]);
        b->set_text(line);
        b->set_pressed_no_signal(trial == own_vote);
        b->set_disabled(seconds == 0);
    }
}

void FieldBattle::_process(double delta) {
    (void)delta;
    if (scenario == Rules::DEFENSE) defense_frame();
    Coop* coop = Coop::of(this);
    if (!coop || !coop->online || !round.finished() || vote_closed) return;
    if (coop->authority && vote_left() == 0) {
        // Closed before the draw, so later frames stop above, cast_vote takes no more ballots and
        // the random choice is made once per vote. Clients never get here: they keep redrawing the
        // ballot until the advance arrives.
        vote_closed = true;
        const int next = Rules::index(Rules::next_scenario(scenario, ballots, vote_random));
        if (FieldNetwork* net = network()) net->advance_to(next);
        return;
    }
    update_ballot();
}

}  // namespace qrv::trials
