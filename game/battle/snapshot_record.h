#pragma once
// A battle snapshot as the host writes it: the record's entries in record order, each encoded as it
// is written, so the record's size is known without encoding it again. The lists that may lose rows
// to fit a frame keep every row's size; trimming only marks rows as dropped, by the same rule and
// with the same result as BattleSnapshot::trim on the record as a Dictionary, and the frame is then
// the kept bytes put together once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.h"
#include "game/battle/battle_snapshot.h"
#include "game/combat/effects_record.h"

namespace qrv::battle {

class SnapshotRecord {
  public:
    // Which rows of a keyed list a trim may drop (an Array's go oldest first).
    enum class Shed : uint8_t {
        ANY,           // the last written first
        FALLEN_FIRST,  // as ANY, the rows written as fallen before the others
        FALLEN_ONLY,   // only the rows written as fallen
    };
    // One list a trim may cut, by path ("enemies", "effects/cases").
    struct TrimStep {
        std::string_view list;
        Shed shed = Shed::ANY;
    };

    // A list of encoded rows: an Array's entries, or a Dictionary's entries (each its key and value).
    class Rows {
      public:
        explicit Rows(bool keyed) : keyed_(keyed) {}

        // Appends one row; `encode` appends its bytes (for a keyed row, the key's, then the value's).
        template <class Encode>
        void add(Encode encode, bool fallen = false) {
            const size_t start = bytes_.size();
            encode(bytes_);
            kept_bytes_ += bytes_.size() - start;
            ends_.push_back(bytes_.size());
            fallen_.push_back(fallen);
            dropped_.push_back(false);
            ++kept_;
        }
        void add_value(const Variant& value);
        void add_entry(const Variant& key, const Variant& value);

        bool keyed() const { return keyed_; }
        size_t rows() const { return ends_.size(); }
        size_t kept() const { return kept_; }
        size_t kept_bytes() const { return kept_bytes_; }
        // Drops the first `n` rows still kept.
        void drop_front(size_t n);
        // Drops rows until `excess` bytes are gone: an Array's oldest first; a Dictionary's last
        // first, as `shed` says of the rows written as fallen. Returns the bytes and rows dropped.
        std::pair<size_t, size_t> cut(size_t excess, Shed shed = Shed::ANY);
        void encode_into(std::vector<uint8_t>& out) const;

      private:
        size_t row_size(size_t i) const { return ends_[i] - (i ? ends_[i - 1] : 0); }
        void drop(size_t i);

        bool keyed_;
        std::vector<uint8_t> bytes_;
        std::vector<size_t> ends_;  // row i is bytes_[ends_[i - 1], ends_[i])
        std::vector<bool> fallen_;
        std::vector<bool> dropped_;
        size_t first_ = 0;  // an Array's rows before it are all dropped
        size_t kept_ = 0;
        size_t kept_bytes_ = 0;
    };

    SnapshotRecord();
    SnapshotRecord(SnapshotRecord&&) noexcept;
    SnapshotRecord& operator=(SnapshotRecord&&) noexcept;
    ~SnapshotRecord();

    // An entry of any value, encoded now (a later entry of the same key replaces it).
    void set(std::string_view key, const Variant& value);
    // An entry whose rows may be dropped, empty so far.
    Rows& rows(std::string_view key, bool keyed = false);
    // An entry that is a record of its own.
    SnapshotRecord& map(std::string_view key);
    // The rows of a list by path ("enemies", "effects/cases"); null when there is none.
    Rows* find_rows(std::string_view path);
    bool has(std::string_view key) const;

    size_t size() const;
    void encode_into(std::vector<uint8_t>& out) const;
    std::vector<uint8_t> encode() const;
    // The record as the client will decode it.
    Dictionary to_dictionary() const;

    // Keeps the newest `max_rows` rows of every effects list (and of the lists beside them).
    void cap_effects(size_t max_rows);
    // Drops rows from the lists of BattleSnapshot::trim_order until the record is at most
    // `budget` bytes; the rows and the report are those BattleSnapshot::trim gives.
    BattleSnapshot::TrimReport trim(size_t budget);
    // The same with another record's lists, lowest priority first; lists not named keep every row.
    BattleSnapshot::TrimReport trim(size_t budget, std::span<const TrimStep> order);

    // Writes an effects record into the map it is given.
    class EffectsSink : public combat::EffectsRecord::Sink {
      public:
        explicit EffectsSink(SnapshotRecord& record) { maps_.push_back(&record); }
        void list(std::string_view key) override { rows_ = &maps_.back()->rows(key); }
        void row(std::initializer_list<Variant> entries) override;
        void value(const Variant& entry) override { rows_->add_value(entry); }
        void map(std::string_view key) override { maps_.push_back(&maps_.back()->map(key)); }
        void end_map() override { maps_.pop_back(); }

      private:
        std::vector<SnapshotRecord*> maps_;
        Rows* rows_ = nullptr;
    };

  private:
    struct Entry;
    Entry& entry(std::string_view key);
    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace qrv::battle
