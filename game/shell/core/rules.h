#pragma once
// The trials: their order, titles and descriptions, and the rules that decide which trials may share
// a room and which trial follows a vote. Class-level only; never instantiated.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/variant.h"
#include "engine/io/integral_value.h"

namespace qrv::shell {

class Rules {
  public:
    enum class Scenario : int {
        MASS_ASSAULT,
        DEFENSE,
        OFFENSE,
        ARCADE,
        DEATH_RUN,
        REAR_LIFE,
        ZOMBIE_ATTACK,
        ARTILLERY_LANDSCAPE,
    };
    using enum Scenario;
    static constexpr int SCENARIO_COUNT = 8;

    static constexpr std::array<std::string_view, SCENARIO_COUNT> TITLES = {
        "Стенка на стенку", "Оборона",       "Наступление",   "Аркада",
        "Death Run",        "Тыловая жизнь", "Zombie Attack", "Артиллерийский полигон",
    };
    static constexpr std::array<std::string_view, SCENARIO_COUNT> DESCRIPTIONS = {
        "10 на 10. Соберите подкрепления и отправьте обе армии в атаку.",
        "Защитите казарму от бесконечных волн. Нанимайте бойцов и стройте укрепления.",
        "Подавите огневые точки и доберитесь до отметки за рубежом.",
        "Подберите на дороге десять бойцов и продержитесь полным отделением 60 секунд.",
        "Восемь бегунов со случайным оружием. Доберитесь до финиша под обстрелом.",
        "Поля Фландрии. Рубите деревья и собирайте брёвна.",
        "Начните с лопаткой. За убитых зомби получайте монеты на оружие.",
        "Пройдите полигон под обстрелом. Все бойцы неуязвимы.",
    };

    static constexpr int STARTING_ARMY = 10;
    static constexpr int DEATH_RUN_RACERS = 8;
    static constexpr std::array<int, 3> RECRUIT_COUNTS = {1, 10, 25};
    static constexpr int VOTE_SECONDS = 10;

    Rules() = delete;

    // The scenario a value names: an integer, or a real with an integral value, from 0 to 7. The
    // one way from a number (a peer's, a setting's, a picker's) to a Scenario.
    template <class T>
    static std::optional<Scenario> scenario_of(const T& value) {
        std::optional<int64_t> v = integral_value(value);
        if (!v || *v < 0 || *v >= SCENARIO_COUNT) return std::nullopt;
        return Scenario(*v);
    }
    // Its number on the wire, in settings and as a table index.
    static constexpr int index(Scenario scenario) { return int(scenario); }
    template <class T>
    static bool valid_scenario(const T& value) {
        return scenario_of(value).has_value();
    }

    // Every trial but the artillery range takes part in the next-trial vote.
    static bool available_in_vote(Scenario scenario) { return scenario != ARTILLERY_LANDSCAPE; }
    // These trials never share a room with another trial.
    static bool standalone_scenario(Scenario scenario) {
        return scenario == REAR_LIFE || scenario == ZOMBIE_ATTACK || scenario == ARTILLERY_LANDSCAPE;
    }

    using Counts = std::array<int, SCENARIO_COUNT>;

    // Ballots map each voting seat to a scenario (any associative container of seat → value, or a
    // Dictionary). A ballot that names no valid scenario counts for nothing.
    template <class Ballots>
    static Counts count_ballots(const Ballots& ballots) {
        Counts counts{};
        for (const auto& [seat, value] : ballots) {
            if (std::optional<Scenario> s = scenario_of(value)) counts[size_t(index(*s))] += 1;
        }
        return counts;
    }
    static Counts count_ballots(const qrv::Dictionary& ballots) { return count_ballots(ballots.entries()); }

    // The trials tied for the most votes, in index order, leaving out the previous trial (none before
    // the first vote) and those not in the vote. Never empty.
    static std::vector<Scenario> vote_candidates(std::optional<Scenario> previous, const Counts& counts);

    // The next trial after a vote: one of the tied candidates, drawn with the caller's generator
    // (qrv::RandomNumberGenerator, or anything else with randi_range(from, to), both ends included).
    template <class Ballots, class Generator>
    static Scenario next_scenario(std::optional<Scenario> previous, const Ballots& ballots, Generator& generator) {
        std::vector<Scenario> candidates = vote_candidates(previous, count_ballots(ballots));
        int64_t pick = int64_t(generator.randi_range(0, int(candidates.size()) - 1));
        pick = std::clamp<int64_t>(pick, 0, int64_t(candidates.size()) - 1);
        return candidates[size_t(pick)];
    }
};

}  // namespace qrv::shell
